// The key decoder: every terminal family's sequences and UTF-8 taken to PC keys.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scribo {
namespace {

std::string describe(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) {
    switch (k.kind) {
      case Key::Kind::kCharacter:
        s += "c" + std::to_string(k.code) + " ";
        break;
      case Key::Kind::kExtended:
        s += "x" + std::to_string(k.code) + " ";
        break;
      case Key::Kind::kSilent:
        s += "silent ";
        break;
      case Key::Kind::kBreak:
        s += "break ";
        break;
    }
  }
  return s;
}

// Every key of `bytes`, the last sequence resolved as if nothing followed it.
std::vector<Key> decode_all(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  std::vector<Key> keys;
  while (std::optional<Key> k = decoder.next(true)) keys.push_back(*k);
  return keys;
}

struct Case {
  const char* bytes;
  std::vector<Key> keys;
};

constexpr Key X(int code) {
  return Key::extended(static_cast<std::uint8_t>(code));
}
constexpr Key C(int code) {
  return Key::character(static_cast<std::uint8_t>(code));
}
constexpr Key kSilent = Key::silent();

TEST(KeyDecoder, SequencesOfEveryTerminalFamily) {
  const std::vector<Case> cases = {
      // Function keys: xterm SS3 and CSI forms, VT220 / rxvt tilde forms, the Linux console.
      {"\033OP\033OQ\033OR\033OS", {X(59), X(60), X(61), X(62)}},
      {"\033[11~\033[12~\033[13~\033[14~\033[15~", {X(59), X(60), X(61), X(62), X(63)}},
      {"\033[17~\033[18~\033[19~\033[20~\033[21~\033[23~\033[24~",
       {X(64), X(65), X(66), X(67), X(68), X(133), X(134)}},
      {"\033[[A\033[[B\033[[C\033[[D\033[[E", {X(59), X(60), X(61), X(62), X(63)}},
      // Modifiers on function keys: Shift, Ctrl, Alt, and the winner when several are held.
      {"\033[1;2P\033[15;2~\033[24;2~", {X(84), X(88), X(136)}},
      {"\033[1;5P\033[21;5~\033[23;5~", {X(94), X(103), X(137)}},
      {"\033[1;3S\033[21;3~\033[24;3~", {X(107), X(113), X(140)}},
      {"\033[15;7~\033[15;6~\033[15;4~\033[15;9~", {X(108), X(98), X(108), X(108)}},
      {"\033O2P\033O5Q", {X(84), X(95)}},  // old xterm: modifier inside SS3
      // rxvt: Shift, Ctrl, Ctrl+Shift as the final byte; F13-F20 are Shift+F3-F10.
      {"\033[11^\033[23$\033[24@\033[25~\033[34~", {X(94), X(135), X(138), X(86), X(93)}},
      // The cursor block in its several forms.
      {"\033[A\033[B\033[C\033[D\033OA\033OB\033OC\033OD",
       {X(72), X(80), X(77), X(75), X(72), X(80), X(77), X(75)}},
      {"\033[H\033[F\033OH\033OF\033[1~\033[4~\033[7~\033[8~",
       {X(71), X(79), X(71), X(79), X(71), X(79), X(71), X(79)}},
      {"\033[2~\033[3~\033[5~\033[6~", {X(82), X(83), X(73), X(81)}},
      // Ctrl forms with PC codes, and those the PC has none for.
      {"\033[1;5D\033[1;5C\033[1;5F\033[6;5~\033[1;5H\033[5;5~",
       {X(115), X(116), X(117), X(118), X(119), X(132)}},
      {"\033[1;5A\033[1;5B\033[2;5~\033[3;5~", {kSilent, kSilent, kSilent, kSilent}},
      {"\033Od\033Oc\033Oa\033[7^\033[8^", {X(115), X(116), kSilent, X(119), X(117)}},  // rxvt
      // Shift with the cursor keys gives the plain key; Alt with them nothing.
      {"\033[1;2A\033[a\033[d\033[7$\033[1;3D\033[1;7C",
       {X(72), X(72), X(75), X(71), kSilent, kSilent}},
      {"\033[Z\033[1;5Z", {X(15), kSilent}},
      {"\033[E\033[G\033OE", {kSilent, kSilent, kSilent}},  // keypad 5
      // Alt as an Esc prefix.
      {"\033q\033p\033a\033L\033z\033M", {X(16), X(25), X(30), X(38), X(44), X(50)}},
      {"\0331\0339\0330\033-\033=", {X(120), X(128), X(129), X(130), X(131)}},
      {"\033\r\033\x7f\033\t\033,", {kSilent, kSilent, kSilent, kSilent}},
      {"\033\x01", {X(30)}},                        // Ctrl+Alt+A: Alt wins
      {"\033\xc3\xa9", {kSilent}},                  // Alt+é
      {"\033\033[A\033\033OP", {kSilent, X(104)}},  // rxvt: Esc before a sequence is Alt
      // The `CSI code;mods u` and modifyOtherKeys forms.
      {"\033[50;5u\033[13;5u\033[105;5u\033[109;5u\033[91;5u", {X(3), C(10), C(9), C(13), C(27)}},
      {"\033[97;3u\033[49;3u\033[13;3u\033[13;2u\033[9;2u", {X(30), X(120), kSilent, C(13), X(15)}},
      {"\033[27;5;50~\033[27;5;13~\033[127;5u\033[49;5u", {X(3), C(10), C(127), kSilent}},
      {"\033[233u\033[57441u", {C(130), kSilent}},  // é; Shift alone, of the private range
      // kitty's keypad: digits, Enter (with Ctrl: Ctrl+Enter), the cursor block, keypad 5.
      {"\033[57399u\033[57408u\033[57414u\033[57414;5u\033[57417u\033[57425u\033[57427u",
       {C('0'), C('9'), C(13), C(10), X(75), X(82), kSilent}},
      // The forms kitty's disambiguate flag gives the keys legacy terminals send alike.
      {"\033[27u\033[13;5u\033[99;5u\033[105;5u\033[9;5u\033[127;2u",
       {C(27), C(10), C(3), C(9), kSilent, C(8)}},
      // xterm's modifyOtherKeys: Ctrl+Enter, Shift+Enter, Ctrl+Tab, Ctrl+Backspace.
      {"\033[27;5;13~\033[27;2;13~\033[27;5;9~\033[27;5;127~", {C(10), C(13), kSilent, C(127)}},
      {"\033[57361;5u\033[57361u\033[57361;7u", {X(114), kSilent, kSilent}},  // Print Screen
      // Sequences the program never asked for are swallowed whole.
      {"\033[<0;10;5M\033[200~\033[I\033[2 qx", {C('x')}},
      {"\033[99~\033Oz\033[1;5Xy", {C('y')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(decode_all(c.bytes)), describe(c.keys)) << "bytes: " << c.bytes + 1;
  }
}

// What each terminal sends, in its keypad-transmit mode, for the keys of the line editor: Ins,
// Del, Home, End, Left, Right, Ctrl+Left, Ctrl+Right, Ctrl+Home, Ctrl+End, F1, Shift+Tab and
// the keypad's Enter, as their terminfo entries record them.
TEST(KeyDecoder, LineEditorKeysOfEachTerminal) {
  struct TerminalCase {
    const char* terminal;
    const char* bytes;
    std::vector<Key> keys;
  };
  const std::vector<Key> all = {X(82),  X(83),  X(71),  X(79), X(75), X(77), X(115),
                                X(116), X(119), X(117), X(59), X(15), C(13)};
  // Without Ctrl+Home of its own (st: Home), Ctrl+Left and Ctrl+Right (the Linux console: Left
  // and Right), or keypad Enter (kitty, mlterm, qterminal, st, the Linux console: Enter). In
  // keypad-transmit mode tmux and GNU screen pass on the outer terminal's forms (here xterm's)
  // of the keys their own entries do not name.
  const std::vector<TerminalCase> cases = {
      {"xterm, VTE",
       "\033[2~\033[3~\033OH\033OF\033OD\033OC\033[1;5D\033[1;5C\033[1;5H\033[1;5F\033OP\033[Z"
       "\033OM",
       all},
      {"kitty, mlterm, qterminal",
       "\033[2~\033[3~\033OH\033OF\033OD\033OC\033[1;5D\033[1;5C\033[1;5H\033[1;5F\033OP\033[Z"
       "\r",
       all},
      // Asked to disambiguate, kitty names the keypad's Enter, and adds Num Lock (128) and Caps
      // Lock (64) to the modifiers of every key while they are on.
      {"kitty keyboard protocol",
       "\033[2~\033[3~\033[H\033[F\033[D\033[C\033[1;5D\033[1;5C\033[1;5H\033[1;5F\033[P\033[9;2u"
       "\033[57414u",
       all},
      {"kitty keyboard protocol, Num Lock on",
       "\033[2;129~\033[3;129~\033[1;129H\033[1;129F\033[1;129D\033[1;129C\033[1;133D\033[1;133C"
       "\033[1;133H\033[1;133F\033[1;129P\033[9;130u\033[57414;129u",
       all},
      {"rxvt-unicode",
       "\033[2~\033[3~\033[7~\033[8~\033[D\033[C\033Od\033Oc\033[7^\033[8^\033[11~\033[Z\033OM",
       all},
      {"st",
       "\033[2~\033[3~\033[1~\033[4~\033OD\033OC\033[1;5D\033[1;5C\033[1~\033[1;5F\033OP\033[Z"
       "\r",
       {X(82), X(83), X(71), X(79), X(75), X(77), X(115), X(116), X(71), X(117), X(59), X(15),
        C(13)}},
      {"tmux, GNU screen",
       "\033[2~\033[3~\033[1~\033[4~\033OD\033OC\033[1;5D\033[1;5C\033[1;5H\033[1;5F\033OP\033[Z"
       "\033OM",
       all},
      {"Linux console",
       "\033[2~\033[3~\033[1~\033[4~\033[D\033[C\033[D\033[C\033[1~\033[4~\033[[A\r",
       {X(82), X(83), X(71), X(79), X(75), X(77), X(75), X(77), X(71), X(79), X(59), C(13)}},
  };
  for (const TerminalCase& c : cases) {
    EXPECT_EQ(describe(decode_all(c.bytes)), describe(c.keys)) << c.terminal;
  }
}

// The terminal's own keys win over the built-in table; its answers are no keys; a terminal that
// is not UTF-8 types one byte per character.
TEST(KeyDecoder, TerminalsOwnKeysAnswersAndCharset) {
  TerminalInput linux_console;
  linux_console.keys = {{"\033\t", X(15)}, {"\033[[A", X(59)}};
  auto decode_with = [](const TerminalInput& input, std::string_view bytes) {
    KeyDecoder decoder;
    decoder.set_input(input);
    decoder.feed(bytes);
    std::vector<Key> keys;
    while (std::optional<Key> k = decoder.next(true)) keys.push_back(*k);
    return describe(keys);
  };
  EXPECT_EQ(decode_with(linux_console, "\033\t\033[[A\033\r"), describe({X(15), X(59), kSilent}));
  // A sequence of the terminal's own still waiting for its rest.
  KeyDecoder decoder;
  decoder.set_input(linux_console);
  decoder.feed("\033[[");
  EXPECT_EQ(decoder.next(false), std::nullopt);
  decoder.feed("A");
  EXPECT_EQ(decoder.next(false), X(59));

  // The answer to a question for the cursor style, valid or not, and other strings of the
  // terminal's own: swallowed, never typed; Alt+P alone is still Alt+P.
  KeyDecoder answers;
  answers.feed("\033P1$r4 q\033\\a\033P0$r\033\\b\033P>|xterm(388)\033\\c");
  EXPECT_EQ(answers.next(true), C('a'));
  EXPECT_EQ(answers.take_cursor_style(), 4);
  EXPECT_EQ(answers.next(true), C('b'));
  EXPECT_EQ(answers.next(true), C('c'));
  EXPECT_EQ(answers.take_cursor_style(), -1);
  EXPECT_EQ(describe(decode_all("\033P")), describe({X(25)}));
  // An answer cut between two reads right after its Esc P is still an answer.
  answers.feed("\033P");
  EXPECT_EQ(answers.next(false), std::nullopt);
  answers.feed("1$r2 q\033\\d");
  EXPECT_EQ(answers.next(false), C('d'));
  EXPECT_EQ(answers.take_cursor_style(), 2);

  TerminalInput latin1;
  latin1.eight_bit = true;
  latin1.high_bytes[0xE9 - 0x80] = 130;
  // Bytes of characters the table lacks are swallowed one by one.
  EXPECT_EQ(decode_with(latin1, "\xe9\xc3\xa9\033\xe9x"), describe({C(130), kSilent, C('x')}));
}

TEST(KeyDecoder, SingleBytesAndUtf8) {
  const std::vector<Case> cases = {
      {"a Z~", {C('a'), C(' '), C('Z'), C('~')}},
      {"\r\t\x03\x13\x11\x16\x1a\x1c", {C(13), C(9), C(3), C(19), C(17), C(22), C(26), C(28)}},
      {"\x7f\x08", {C(8), C(8)}},                                  // Backspace in both forms
      {"\xc3\xa9\xc2\xa3\xe2\x96\x91", {C(130), C(156), C(176)}},  // é £ ░
      {"\xe2\x82\xac\xf0\x9f\x98\x80x", {C('x')}},                 // € and an emoji: ignored
      {"\xff\x80\xc3x", {C('x')}},                                 // broken UTF-8 never types
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(decode_all(c.bytes)), describe(c.keys)) << "bytes: " << c.bytes;
  }
}

TEST(KeyDecoder, ByteZeroIsCtrl2) {
  EXPECT_EQ(describe(decode_all(std::string("\0a", 2))), describe({X(3), C('a')}));
}

TEST(KeyDecoder, EscAloneOnlyOnceNothingFollows) {
  KeyDecoder decoder;
  decoder.feed("\033");
  EXPECT_EQ(decoder.next(false), std::nullopt);
  EXPECT_TRUE(decoder.partial());
  EXPECT_EQ(decoder.next(true), C(27));
  EXPECT_FALSE(decoder.partial());

  // The rest of a sequence arriving in a later read completes it.
  decoder.feed("\033[1;");
  EXPECT_EQ(decoder.next(false), std::nullopt);
  decoder.feed("5D");
  EXPECT_EQ(decoder.next(false), X(115));

  // A sequence cut short and resolved is swallowed, never typed as text.
  decoder.feed("\033[1;5");
  EXPECT_EQ(decoder.next(true), std::nullopt);
  EXPECT_FALSE(decoder.partial());

  // Cut-short forms that still mean a key: Alt+O, Alt+[, Esc before Esc.
  EXPECT_EQ(describe(decode_all("\033O")), describe({X(24)}));
  EXPECT_EQ(describe(decode_all("\033[")), describe({kSilent}));
  EXPECT_EQ(describe(decode_all("\033\033")), describe({C(27), C(27)}));
  EXPECT_EQ(describe(decode_all("\xc3")), describe({}));
}

TEST(KeyDecoder, BrokenSequenceGivesWayToTheNextOne) {
  // A sequence interrupted by another Esc is dropped; the second one still counts.
  EXPECT_EQ(describe(decode_all("\033[1\033[A")), describe({X(72)}));
  // Endless parameters never fill the buffer or turn into text.
  std::string noise = "\033[" + std::string(200, '1') + "~b";
  EXPECT_EQ(describe(decode_all(noise)), describe({C('b')}));
  KeyDecoder decoder;
  decoder.feed("\033[" + std::string(5000, '1'));
  decoder.feed("~b");
  EXPECT_EQ(decoder.next(true), C('b'));
}

TEST(KeyDecoder, ManyKeysInOneRead) {
  KeyDecoder decoder;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "\033[A";
  bytes += "\033[";
  decoder.feed(bytes);
  int ups = 0;
  while (std::optional<Key> k = decoder.next(false)) ups += *k == X(72);
  EXPECT_EQ(ups, 1000);
  EXPECT_TRUE(decoder.partial());
}

}  // namespace
}  // namespace scribo
