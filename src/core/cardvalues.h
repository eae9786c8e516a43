// Card-value readers shared by every module card reader: a number with a unit word,
// ON/OFF, a dataset file and path, a date, and a boundary ID file with a string ID.
//
// Protocol: the module's card reader has just read the card line (CardStream::next) and
// recognised its name; each reader here steps the stream back one line and reads that
// same line again with its values, leaving the stream after the card's line. Every
// reader reads only the card's own line. A value that cannot be used stops the run
// through the error writer (diag_print_error throws RunStop), naming the card line.
#pragma once

#include <string>
#include <string_view>

#include "core/cardstream.h"
#include "core/diag.h"
#include "core/types.h"

namespace qel {


/// Status of card_read_scalar and card_read_boolean.
enum : int {
  kCardOk = 0,        ///< everything read
  kCardMissing = -1,  ///< an item missing at the end of the line (scalar: no unit word)
  kCardInvalid = -2,  ///< boolean word neither ON nor OFF (value left unchanged)
};

/// "  Card file: <name>, line N" of the current card line, the last line of card errors.
std::string card_location(const CardStream& cs);
/// Stops the run: "Invalid Card Specification: NAME", "  Missing Card Value", location.
[[noreturn]] void card_missing_value(DiagRecord& d, const CardStream& cs, std::string_view card);
/// Stops the run: "Invalid value for card: NAME", "  <why>", "  Value: <first value>", location.
[[noreturn]] void card_value_error(DiagRecord& diag, const CardStream& cs, const std::string& card,
                                   const std::string& why);

/// The first value after the card name of the current card line, as a finite number, an
/// integer or a word (cut at 37 characters, trailing blanks removed). A missing value stops
/// the run with "Invalid Card Specification: " and "  Missing Card Value", one that cannot be
/// read as such through card_value_error; both name the file and the line.
real card_read_number(DiagRecord& diag, const CardStream& cs, const std::string& card);
int card_read_integer(DiagRecord& diag, const CardStream& cs, const std::string& card);
std::string card_read_word(DiagRecord& diag, const CardStream& cs, const std::string& card);

/// Valid range of a card value in the unit it is stored in: [lo, hi], with an open end
/// where lo_open or hi_open is set ("positive" is lo 0, lo_open).
struct CardRange {
  double lo = 0.0;
  double hi = 0.0;
  bool lo_open = false;
  bool hi_open = false;
  std::string_view unit{};  ///< the stored unit, for the message; empty for a plain number
};
/// Stops the run through card_value_error, naming the range, unless `v` lies in it. Every
/// card that feeds the model a physical quantity or a count checks its value here, so
/// that a value the model cannot run with stops on its card instead of in a step.
void card_check_range(DiagRecord& diag, const CardStream& cs, const std::string& card, double v,
                      const CardRange& range);

/// card_read_number, then card_check_range: a finite number within `range`.
real card_read_number_in(DiagRecord& diag, const CardStream& cs, const std::string& card, const CardRange& range);

/// Card name of a card line: its first free-layout item (blanks, commas or "/" end it,
/// quotes may hold blanks), cut to 37 characters, trailing blanks removed; empty when
/// the line holds no item.
std::string card_name_of(std::string_view line);

/// Reads "NAME value [unit]" from the current card line of `cs` and stores the value
/// converted from the unit word (or `default_unit` when there is none, or when the word
/// begins with "!" or "#", a comment) into `target_unit`. No value, or -9999 without a
/// unit word, stops the run with "Invalid Card Specification: "; so does a value that is
/// not a number, and an unknown or mismatched unit stops it in the unit conversion.
/// Returns kCardOk, or kCardMissing when the default unit was used for a missing word.
int card_read_scalar(DiagRecord& diag, CardStream& cs, std::string_view default_unit,
                     std::string_view target_unit, real& value);

/// Reads "NAME word" from the current card line: a word beginning with ON (any case)
/// sets `value` true, one beginning with OFF sets it false. No word: warning, value
/// unchanged, kCardMissing; any other word: warning, value unchanged, kCardInvalid.
int card_read_boolean(DiagRecord& diag, CardStream& cs, bool& value);

/// Reads "NAME file [path]" from the current card line.
/// - An item without extension is a dataset path inside `default_file`: file =
///   default_file, path = the item (the file is not looked for).
/// - An extension beginning with "h5" (compared exactly): the next item is the dataset
///   path (a warning when it is absent, except for INITIAL_STARTUP_FILE).
/// - Any other extension: only the file is taken, `path` is left as it was.
/// The file is looked for as named (working folder first), then behind `folder_prefix`
/// (normally the card file's folder); neither stops the run with "Could not find file: ".
void card_read_dataset(DiagRecord& diag, CardStream& cs, std::string_view default_file,
                       std::string_view folder_prefix, std::string& file, std::string& path);

/// Calendar date and time read from a card line (fields as written, not checked).
struct CardDate {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

/// Finds the date "yyyy-mm-dd" around the first "-" and the time "hh:mm:ss" around the
/// first ":" of the current card line, wherever they stand after the card name. A date or
/// time that is absent or unreadable stops the run with "Could not read date: ".
CardDate card_read_date(DiagRecord& diag, CardStream& cs);

/// Boundary ID file card "NAME file id" on the current line of the card stream `cs`. The file is
/// looked for as named, then (only when the name has no folder) behind `folder_prefix`;
/// neither stops the run. By the lower-cased extension: "h5" takes the string ID from
/// the ID text through bnd_cellstring_id; "2dm" and "bid" read the ID text as an
/// integer; any other extension stops the run.
struct BidCard {
  std::string file;     ///< the file as found (with the prefix when it was needed)
  std::string id_text;  ///< the third item of the card (dataset path for "h5")
  int id = 1;           ///< boundary string ID (1-based)
};
BidCard card_read_bid_file(DiagRecord& diag, CardStream& cs, std::string_view folder_prefix);

/// String ID at the end of a cell-string reference: the integer after the last "#", or
/// between "(" and ")", scanning from the end; a "/" met first, or none of them, gives 1.
/// A text after "#" or inside the parentheses that is not an integer stops the run.
int bnd_cellstring_id(DiagRecord& diag, std::string_view id_text);

}  // namespace qel
