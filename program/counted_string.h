// A string with a fixed maximum length, stored as a length and a fixed array: assigning or
// appending beyond the maximum keeps the first characters and drops the rest. The program's
// names, paths and lines are all of this type, each with its own maximum.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quipster {

template <size_t Max>
class CountedString {
  static_assert(Max > 0 && Max <= 255, "a counted string holds at most 255 characters");

 public:
  static constexpr size_t kMax = Max;

  CountedString() = default;
  CountedString(std::string_view text) { Assign(text); }  // NOLINT: implicit on purpose
  CountedString(const char* text) { Assign(text); }       // NOLINT: implicit on purpose
  CountedString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  CountedString& operator=(const char* text) {
    Assign(text);
    return *this;
  }

  void Assign(std::string_view text) {
    length_ = static_cast<uint8_t>(std::min(text.size(), Max));
    std::copy_n(text.data(), length_, chars_.data());
  }
  // Appends while there is room; returns false when the character was dropped.
  bool Append(char c) {
    if (length_ >= Max) return false;
    chars_[length_++] = c;
    return true;
  }
  void Append(std::string_view text) {
    for (char c : text) {
      if (!Append(c)) break;
    }
  }
  void PopBack() {
    if (length_ > 0) --length_;
  }
  void Clear() { length_ = 0; }

  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  bool full() const { return length_ == Max; }
  char operator[](size_t i) const { return chars_[i]; }
  char back() const { return chars_[length_ - 1]; }

  std::string_view view() const { return std::string_view(chars_.data(), length_); }
  operator std::string_view() const { return view(); }  // NOLINT: implicit on purpose
  std::string str() const { return std::string(view()); }

  friend bool operator==(const CountedString& a, std::string_view b) { return a.view() == b; }

 private:
  uint8_t length_ = 0;
  std::array<char, Max> chars_{};
};

using NameString = CountedString<80>;

// A name or path that the program may complete from the current directory: the message path,
// the database name and the database directory. It keeps every character, since a path cut
// short names another file and directories here are often deeper than 80 characters. What the
// user types into one is held to kTypedMax by the code that reads it.
class PathString {
 public:
  static constexpr size_t kTypedMax = 80;

  PathString() = default;
  PathString(std::string_view text) : text_(text) {}  // NOLINT: implicit on purpose
  PathString(const char* text) : text_(text) {}       // NOLINT: implicit on purpose
  PathString& operator=(std::string_view text) {
    text_ = text;
    return *this;
  }
  PathString& operator=(const char* text) {
    text_ = text;
    return *this;
  }

  void Assign(std::string_view text) { text_ = text; }
  void Append(char c) { text_ += c; }
  void Append(std::string_view text) { text_ += text; }
  void PopBack() {
    if (!text_.empty()) text_.pop_back();
  }
  void Clear() { text_.clear(); }

  size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  char operator[](size_t i) const { return text_[i]; }
  char back() const { return text_.back(); }

  std::string_view view() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT: implicit on purpose
  const std::string& str() const { return text_; }

  friend bool operator==(const PathString& a, std::string_view b) { return a.view() == b; }

 private:
  std::string text_;
};

}  // namespace quipster
