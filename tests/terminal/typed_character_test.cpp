// Characters from the keyboard: the code page 437 cell each shows and its bytes in the locale's
// encoding, in a UTF-8 locale and in the C locale.

#include "terminal/typed_character.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace lwt {
namespace {

// The character type of the C library's locale for one test, put back afterwards.
class CharacterTypeLocale {
 public:
  explicit CharacterTypeLocale(const char* name) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    previous_ = current != nullptr ? current : "C";
    available_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CharacterTypeLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  CharacterTypeLocale(const CharacterTypeLocale&) = delete;
  CharacterTypeLocale& operator=(const CharacterTypeLocale&) = delete;
  bool available() const { return available_; }

 private:
  std::string previous_;
  bool available_ = false;
};

struct Case {
  wchar_t character;
  std::optional<std::string> shown;  // std::nullopt: the character types nothing
  std::string locale_bytes;
};

void expect_typed(const Case& c) {
  SCOPED_TRACE(static_cast<unsigned>(c.character));
  const std::optional<TypedKey> key = typed_wide_character(c.character);
  ASSERT_EQ(key.has_value(), c.shown.has_value());
  if (!key) return;
  EXPECT_EQ(key->text, *c.shown);
  EXPECT_EQ(key->locale_bytes, c.locale_bytes);
}

TEST(TypedCharacter, InAUtf8LocaleEveryCharacterIsStoredAsItsUtf8Bytes) {
  CharacterTypeLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.available());
  const Case cases[] = {
      {L'A', "A", "A"},
      {L'\u00C9', "\x90", "\xC3\x89"},      // É
      {L'\u00FC', "\x81", "\xC3\xBC"},      // ü
      {L'\u2591', "\xB0", "\xE2\x96\x91"},  // ░
      {L'\u20AC', "\xFE", "\xE2\x82\xAC"},  // € has no glyph: the stand-in
      {L'\u0142', "\xFE", "\xC5\x82"},      // ł
      {L'\U0001F600', "\xFE", "\xF0\x9F\x98\x80"},
      // The glyphs of control codes must not act as Esc or Backspace: they type nothing.
      {L'\u2190', std::nullopt, ""},  // ←, the glyph of Esc
      {L'\u25D8', std::nullopt, ""},  // ◘, the glyph of Backspace
      {L'\u2302', std::nullopt, ""},  // ⌂, the glyph of DEL
  };
  for (const Case& c : cases) expect_typed(c);
}

TEST(TypedCharacter, InTheCLocaleOnlyAsciiCanBeEncoded) {
  CharacterTypeLocale locale("C");
  ASSERT_TRUE(locale.available());
  const Case cases[] = {
      {L'A', "A", "A"},
      {L'\u00E9', "\x82", ""},
      {L'\u20AC', "\xFE", ""},
  };
  for (const Case& c : cases) expect_typed(c);
  // Bytes read one at a time: ASCII is its own byte; a byte that is no character of the locale
  // shows as its glyph, as it always did, and has no encoding.
  EXPECT_EQ(typed_byte('x').text, "x");
  EXPECT_EQ(typed_byte('x').locale_bytes, "x");
  EXPECT_EQ(typed_byte(0xC3).text, "\xC3");
  EXPECT_EQ(typed_byte(0xC3).locale_bytes, "");
}

}  // namespace
}  // namespace lwt
