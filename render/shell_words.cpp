/*
 * A word passes unchanged only if each of its characters is in a fixed plain set; anything else,
 * the empty text included, goes through single quotes.
 */
#include "render/shell_words.h"

#include <algorithm>
#include <cctype>
#include <cstring>

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // No escape works inside single quotes, so it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ShellWord(const std::string& text) {
  // strchr finds the terminating NUL too, which no plain word holds.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           (c != '\0' && std::strchr("%+,-./:=@_", c) != nullptr);
  });
  return plain ? text : ShellQuote(text);
}
