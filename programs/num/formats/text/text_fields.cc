/*
 * Cuts one line into fields and turns fields into numbers or names. The constructor of
 * FieldSplitter settles the separator by looking at the whole line, and next() then moves at_ past
 * one field and its separator per call until done_ is set. The fields are views into the line, so
 * the line must outlive them; FieldReader copies only to replace decimal commas and to build
 * names.
 */
#include "text_fields.h"

#include <algorithm>
#include <cstring>

#include "number_text.h"

namespace orvidan::num {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

FieldSplitter::FieldSplitter(std::string_view line) : line_(line) {
  const auto holds = [line](char c) {
    return std::memchr(line.data(), c, line.size()) != nullptr;
  };
  if (!holds('"')) {
    separator_ = holds(';') ? ';' : holds(',') ? ',' : ' ';
    return;
  }
  bool quoted = false;
  bool semicolon = false;
  bool comma = false;
  for (const char c : line) {
    if (c == '"') {
      // A doubled quote flips this twice and so changes nothing; in "1,5";2 the comma is passed
      // over while quoted, and ';' becomes the separator.
      quoted = !quoted;
    } else if (!quoted) {
      semicolon = semicolon || c == ';';
      comma = comma || c == ',';
    }
  }
  separator_ = semicolon ? ';' : comma ? ',' : ' ';
}

void FieldSplitter::skipBlanks() {
  while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
}

bool FieldSplitter::next(TextField& field) {
  if (done_) return false;
  const std::size_t size = line_.size();
  skipBlanks();
  if (separator_ == ' ' && at_ == size) {
    done_ = true;
    return false;
  }
  if (at_ < size && line_[at_] == '"') {
    std::size_t close = at_ + 1;
    for (;; ++close) {
      if (close == size) {
        malformed_ = done_ = true;
        return false;
      }
      if (line_[close] != '"') continue;
      // Two quotes in a row are one quote of the text: this steps onto the second and the loop
      // steps past it.
      if (close + 1 < size && line_[close + 1] == '"') {
        ++close;
        continue;
      }
      break;
    }
    field.text = trimBlanks(line_.substr(at_ + 1, close - at_ - 1));
    field.quoted = true;
    at_ = close + 1;
    const std::size_t afterQuote = at_;
    skipBlanks();
    // With blanks as separator at least one must follow the closing quote, so "a"b is malformed.
    const bool separated = at_ == size || (separator_ == ' ' ? at_ > afterQuote
                                                             : line_[at_] == separator_);
    if (!separated) {
      malformed_ = done_ = true;
      return false;
    }
  } else {
    std::size_t end = at_;
    if (separator_ == ' ') {
      while (end < size && !isBlank(line_[end])) ++end;
    } else {
      end = std::min(line_.find(separator_, at_), size);
    }
    field.text = trimBlanks(line_.substr(at_, end - at_));
    field.quoted = false;
    at_ = end;
  }
  if (separator_ != ' ') {
    if (at_ == size) {
      done_ = true;
    } else {
      ++at_;  // the separator
      skipBlanks();
      // "1,2," ends here after its second field, while "1,,2" goes on and gives an empty field in
      // the middle.
      if (at_ == size) done_ = true;  // a separator that ends the line
    }
  }
  return true;
}

bool FieldReader::number(const TextField& field, bool decimalComma, double& value) {
  const std::string_view text = field.text;
  if (field.quoted && text.find('"') != std::string_view::npos) return false;
  if (!decimalComma || text.find(',') == std::string_view::npos) return parseNumber(text, value);
  // The block stays with the reader and is allocated anew only when a text does not fit.
  if (static_cast<std::int64_t>(text.size()) > scratch_.size() &&
      !scratch_.allocate(static_cast<std::int64_t>(text.size()))) {
    outOfMemory = true;
    return false;
  }
  std::replace_copy(text.begin(), text.end(), scratch_.data(), ',', '.');
  return parseNumber(std::string_view(scratch_.data(), text.size()), value);
}

std::string FieldReader::name(const TextField& field) {
  std::string text;
  text.reserve(field.text.size());
  for (std::size_t i = 0; i < field.text.size(); ++i) {
    text.push_back(field.text[i]);
    if (field.quoted && field.text[i] == '"') ++i;  // the second quote of a pair
  }
  return text;
}

}  // namespace orvidan::num
