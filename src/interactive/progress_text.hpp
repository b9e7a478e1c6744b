#pragma once
// The text of the record number the scan shows for every record it reads: the number printed by
// itself, a blank in place of a sign, the digits, one trailing blank (" 1234 ").
//
// The scan shows each number one less than the one before, so the text is counted down in its
// own digits instead of being converted afresh: mostly only the last digit changes, and the
// text tells how much of its front is the same as before. Any other number is converted in
// full.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lwt {

class ProgressText {
 public:
  std::string_view text_of(std::int64_t number) {
    if (length_ != 0 && number >= 1 && number_ > number && number_ - number == 1) {
      // Mostly only the last digit changes.
      const std::size_t last = length_ - 2;
      if (text_[last] != '0') {
        --text_[last];
        unchanged_front_ = last;
      } else {
        count_down();
      }
    } else {
      convert(number);
    }
    number_ = number;
    return {text_.data(), length_};
  }

  // How many characters at the front of the last text are those of the text before it, of the
  // same length; 0 when it is the first text or its length changed.
  std::size_t unchanged_front() const { return unchanged_front_; }

 private:
  void convert(std::int64_t number) {
    text_[0] = ' ';
    const auto converted = std::to_chars(text_.data() + 1, text_.data() + text_.size() - 1, number);
    *converted.ptr = ' ';
    length_ = static_cast<std::size_t>(converted.ptr + 1 - text_.data());
    unchanged_front_ = 0;
  }

  // number_ is 2 or more: its digits stand from position 1 to length_ - 2.
  void count_down() {
    std::size_t digit = length_ - 2;
    while (text_[digit] == '0') {
      text_[digit] = '9';
      --digit;
    }
    --text_[digit];
    unchanged_front_ = digit;
    // 1000 to 999: the leading digit became a 0 and goes.
    if (digit == 1 && text_[1] == '0') {
      std::memmove(text_.data() + 1, text_.data() + 2, length_ - 2);
      --length_;
      unchanged_front_ = 0;
    }
  }

  // A blank, up to 19 digits of a record number, a blank.
  std::array<char, 24> text_{};
  std::size_t length_ = 0;  // 0: nothing converted yet
  std::size_t unchanged_front_ = 0;
  std::int64_t number_ = 0;
};

}  // namespace lwt
