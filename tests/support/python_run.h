// Python scripts of the documentation and the examples run as a user runs them: Debian's
// /usr/bin/python3, with the python3-h5py and python3-matplotlib that scripts/setup
// installs (a python3 first on another PATH may lack them).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace qel::testsupport {

/// Runs `/usr/bin/python3 args...` in the working folder, its standard output into the
/// file `out` when given (else the test's); the exit status (-1 when it did not run).
inline int run_python(std::vector<std::string> args, const std::string& out = "") {
  args.insert(args.begin(), "/usr/bin/python3");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Pictures are drawn without a display.
  std::vector<std::string> env_text = {"MPLBACKEND=Agg"};
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

/// Whether /usr/bin/python3 runs with the modules the scripts import: a test that runs a
/// script is skipped without them, saying so with kNoPythonModules.
inline bool python_has_modules() {
  return run_python({"-c", "import numpy, h5py, matplotlib"}, "/dev/null") == 0;
}
inline constexpr const char* kNoPythonModules =
    "/usr/bin/python3 with numpy, h5py and matplotlib is not there (Debian: python3-h5py and "
    "python3-matplotlib, which scripts/setup installs): the Python scripts are not run";

}  // namespace qel::testsupport
