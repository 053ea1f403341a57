/*
 * Feeds byte strings to a KeyDecoder and checks the keys that come out, both with a terminal's
 * settings and with a batch script's. Most of the cases are rows of one table: each row's bytes go
 * through decodeAll, which starts a decoder, feeds it byte by byte, flushes it and returns the
 * keys to be compared with the row's expected ones. The flush hides what the decoder does in the
 * middle of a sequence, so the last two tests call decodeByte themselves and look at
 * decoderPending between bytes. Decoder and key list are local to each run, so no case depends on
 * the one before it.
 */
#include "frontends/shared/keydecoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "tests/support/casename.h"
#include "tests/support/keystrokes.h"

namespace {

// As the terminal reads its keys (`terminal`), or a batch script.
std::vector<Key> decodeAll(const std::string& bytes, bool terminal) {
    // A decoder keeps the bytes of an unfinished sequence from one call to the next, so each
    // string needs its own.
    KeyDecoder decoder;
    // With this set, ESC q is one key, x(16); without it the same bytes are Esc and then the
    // letter, c(27) and c('q').
    decoder.escapeMeansAlt = terminal;
    // For a script CR LF is one Enter, c(13); for a terminal the LF stays a key of its own, so the
    // same two bytes give c(13) and c(10).
    decoder.lineFeedIsEnter = !terminal;
    std::vector<Key> keys;
    // The cast matters where char is signed: a byte such as 0xe9 would otherwise be a negative
    // number before it is converted.
    for (const char byte : bytes) decodeByte(decoder, static_cast<std::uint8_t>(byte), keys);
    // Settles what the last byte left open. ESC [ at the end of a script becomes c(27) and c('['),
    // on a terminal the one refused key, while a string cut short, such as ESC ]11;rgb:00, gives
    // nothing.
    flushDecoder(decoder, keys);
    // Checked for every row of the table: whatever the bytes were, a flush leaves nothing waiting.
    EXPECT_FALSE(decoderPending(decoder));
    return keys;
}

// One row of the table. The bytes are a std::string so that they can hold a NUL, and the expected
// keys include those that only the flush brings out.
struct DecoderCase {
    const char* name;
    std::string bytes;
    bool terminal;
    std::vector<Key> keys;
};
// Shown as its name where the test is listed.
void PrintTo(const DecoderCase& test, std::ostream* out) { *out << test.name; }

// Takes an int so that rows can give a character or a code page number alike: c('a'), c(13),
// c(0xe9). The cast keeps the low eight bits.
Key c(int character) { return characterKey(static_cast<std::uint8_t>(character)); }
// A key without a character, given by its scan number: x(72) is what the Up sequence ESC [ A
// decodes to.
Key x(int scan) { return extendedKey(static_cast<std::uint8_t>(scan)); }
// A key the key table has no keystroke for: the editor beeps at it.
const Key refused = refusedKeystroke();
// Each character after an ESC (written out, a hex escape would take in a
// digit after it).
std::string escapeEach(const std::string& characters) {
    // For "xQ10-=" this gives twelve bytes, ESC before each of the six characters, which a
    // terminal's decoder reads as six Alt keys.
    std::string bytes;
    for (const char character : characters) bytes += std::string("\x1b") + character;
    return bytes;
}

// Rows that use refused rely on its definition above: objects in one source file are initialised
// in the order they are written. A row with a NUL must give its length, since a plain literal
// would end there and be empty. Literals are split after \x07 where a b follows, because the hex
// escape would take the b as another digit.
const DecoderCase decoderCases[] = {
    {"PlainText", "aZ 9", false, {c('a'), c('Z'), c(' '), c('9')}},
    {"LineEndsAreOneEnterEach",
     "a\rb\nc\r\nd\n\r",
     false,
     {c('a'), c(13), c('b'), c(13), c('c'), c(13), c('d'), c(13), c(13)}},
    {"CarriageReturnsTwice", "\r\r\n", false, {c(13), c(13)}},
    // Raw mode: Enter is CR, and LF only Ctrl+J, after a CR too.
    {"TerminalLineFeedIsCtrlJ", "a\nb\r\n", true, {c('a'), c(10), c('b'), c(13), c(10)}},
    {"DeleteIsBackspace", std::string("\x7f\b", 2), false, {c(8), c(8)}},
    {"ControlCodesStay", std::string("\x03\x1a\x1c\t", 4), false, {c(3), c(26), c(28), c(9)}},
    {"NulIsCtrl2", std::string("\0", 1), false, {x(3)}},
    {"EscapeAlone", "\x1b", false, {c(27)}},
    {"EscapeBeforeLetter", "\x1bq", false, {c(27), c('q')}},
    {"TwoEscapes", "\x1b\x1b", false, {c(27), c(27)}},
    {"Arrows", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOD", false, {x(72), x(80), x(77), x(75), x(72), x(75)}},
    {"HomeEnd",
     "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     false,
     {x(71), x(79), x(71), x(79), x(71), x(79), x(71), x(79)}},
    {"EditingKeys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", false, {x(82), x(83), x(73), x(81)}},
    {"CtrlCursorKeys",
     "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~",
     false,
     {x(115), x(116), x(117), x(118), x(119), x(132), x(141), x(145), x(146), x(147)}},
    {"AltCursorKeys",
     "\x1b[1;3A\x1b[1;3D\x1b[1;3C\x1b[1;3B\x1b[1;3H\x1b[1;3F\x1b[5;3~\x1b[6;3~\x1b[2;3~\x1b[3;3~",
     false,
     {x(152), x(155), x(157), x(160), x(151), x(159), x(153), x(161), x(162), x(163)}},
    {"ShiftArrowIsArrow", "\x1b[1;2A", false, {x(72)}},
    {"RxvtCtrlCursorKeys", "\x1bOd\x1bOc\x1bOa\x1bOb", false, {x(115), x(116), x(141), x(145)}},
    {"RxvtShiftCursorKeysAreCursorKeys", "\x1b[a\x1b[b\x1b[c\x1b[d", true, {x(72), x(80), x(77), x(75)}},
    {"LowerCaseFinalWithParametersDropped", "\x1b[1;2cz", false, {c('z')}},
    {"ShiftTab", "\x1b[Z", false, {x(15)}},
    {"FunctionKeys",
     "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     false,
     {x(59), x(60), x(61), x(62), x(63), x(64), x(65), x(66), x(67), x(68), x(133), x(134)}},
    {"ModifiedFunctionKeys",
     "\x1b[1;2P\x1b[21;2~\x1b[1;5Q\x1b[21;5~\x1b[1;3R\x1b[21;3~\x1b[23;2~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
     false,
     {x(84), x(93), x(95), x(103), x(106), x(113), x(135), x(138), x(139), x(140)}},
    {"LinuxConsoleF1", "\x1b[[A\x1b[[E", false, {x(59), x(63)}},
    // The VT220's F13 to F20: Shift+F3 to F10 in rxvt, Linux and PuTTY.
    {"ShiftF3ToF10",
     "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~\x1b[25^\x1b[34@",
     false,
     {x(86), x(87), x(88), x(89), x(90), x(91), x(92), x(93), x(96), x(103)}},
    // rxvt's Shift keys end in $, which then takes no key after it.
    {"RxvtShiftKeys",
     "a\x1b[3$XY\x1b[2$\x1b[7$\x1b[8$\x1b[5$\x1b[6$\x1b[23$\x1b[24$\x1b[99$w",
     false,
     {c('a'), x(83), c('X'), c('Y'), x(82), x(71), x(79), x(73), x(81), x(135), x(136), c('w')}},
    {"RxvtShiftKeyAlone", "\x1b[3$", true, {x(83)}},
    {"DollarInRepliesStillIntermediate", "\x1b[?2026;2$yz\x1b[4;1$yq", true, {c('z'), c('q')}},
    {"KeypadFiveWithoutNumLock", "\x1b[E\x1bOE\x1b[G\x1b[1;2Ea", false, {refused, refused, refused, refused, c('a')}},
    {"UnknownSequenceDropped", "\x1b[200~a\x1b[?1;2c", false, {c('a')}},
    {"BrokenSequenceKeepsByte", "\x1b[1\rz", false, {c(13), c('z')}},
    {"UnfinishedSequenceAtEnd", "\x1b[", false, {c(27), c('[')}},
    {"Utf8ToCodePage", "\xc3\xa9\xe2\x96\x88\xc2\xb0\xe2\x98\xba", false, {c(130), c(219), c(248), c(1)}},
    {"Utf8MissingFromCodePageDropped", "a\xe2\x82\xac!", false, {c('a'), c('!')}},
    {"InvalidUtf8TakenRaw", "\xe9\x82x\xc3(\xff", false, {c(0xe9), c(0x82), c('x'), c(0xc3), c('('), c(0xff)}},
    {"OverlongUtf8TakenRaw", "\xe0\x81\x81", false, {c(0xe0), c(0x81), c(0x81)}},
    {"Utf8CutShortAtEnd", "\xe2\x96", false, {c(0xe2), c(0x96)}},
    {"AltLetterAndDigit", escapeEach("xQ10-="), true, {x(45), x(16), x(120), x(129), x(130), x(131)}},
    // Alt with a key the table has no Alt keystroke for is refused, not Esc
    // and the key; a lone Esc stays Esc.
    {"AltWithOtherKey", "\x1b\r\x1b", true, {refused, c(27)}},
    {"AltWithBackspaceAndPunctuation", "\x1b\x7f\x1b\b\x1b!\x1b;", true, {refused, refused, refused, refused}},
    {"AltWithSequenceOpeningAlone", "\x1b[", true, {refused}},
    {"AltWithShiftO", "\x1bO", true, {x(24)}},
    {"AltPrefixedSequences",
     "\x1b\x1b[D\x1b\x1bOA\x1b\x1b[3~\x1b\x1b[1;5C\x1b\x1b[[A",
     true,
     {x(155), x(152), x(163), x(157), x(104)}},
    {"EscapesWithoutSequence", "\x1b\x1b\x1bq\x1b\x1b", true, {c(27), c(27), x(16), c(27), c(27)}},
    {"EscapeBeforeNoKey",
     "\x1b\x1b[200~a\x1b\x1b]11;rgb:0/0/0\x07"
     "b\x1b\x1b[1\rz",
     true,
     {c(27), c('a'), c(27), c('b'), c(27), c(13), c('z')}},
    {"AltWithCharacterBeyondAscii", "\x1b\xc3\xa9", true, {c(27), c(130)}},
    {"EscapeTabIsShiftTab", "\x1b\t\x1b\tx", true, {x(15), x(15), c('x')}},
    {"EscapeTabInAScript", "\x1b\t", false, {c(27), c(9)}},
    {"SequencesStillKeysWithAlt", "\x1b[A\x1bOP", true, {x(72), x(59)}},
    {"C1BytesAreCodePageCharacters",
     "\x9d"
     "1\x9c\x90\x9b",
     false,
     {c(0x9d), c('1'), c(0x9c), c(0x90), c(0x9b)}},
    // What a terminal sends unasked gives no key, nor a byte of it.
    {"OscEndedByBell",
     "a\x1b]11;rgb:0000/0000/0000\x07"
     "b",
     true,
     {c('a'), c('b')}},
    {"OscEndedBySt", "a\x1b]11;rgb:ffff/ffff/ffff\x1b\\b", true, {c('a'), c('b')}},
    {"OscWithUtf8AndControls", "\x1b]2;\xc3\xa9\r\x1b\\a", false, {c('a')}},
    {"EmptyOsc", "\x1b]\x07\x1b]\x1b\\a", true, {c('a')}},
    {"OtherStrings", "\x1bP1$r0m\x1b\\\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\q", true, {c('q')}},
    {"BellEndsOnlyOsc",
     "\x1bPa\x07"
     "b\x1b\\\x1b_\x07\x1b\\c",
     false,
     {c('c')}},
    {"SequenceInAStringEndsIt", "\x1b]abc\x1b[Dz\x1b]1\x1bq", true, {x(75), c('z'), x(16)}},
    {"StringCutShortAtEnd", "a\x1b]11;rgb:00", true, {c('a')}},
    {"StringOpeningAloneIsItsKey", "\x1bX", true, {x(45)}},
    {"StringOpeningAloneInAScript", "\x1b]", false, {c(27), c(']')}},
    {"LongSequenceDropped",
     "a\x1b[" + std::string(80, '1') + ";1m\x1b[?" + std::string(40, '1') + "$yz",
     true,
     {c('a'), c('z')}},
    {"LongSequenceCutShortAtEnd", "a\x1b[" + std::string(40, '1'), false, {c('a')}},
    {"LongSequenceBrokenOffKeepsByte", "\x1b[" + std::string(40, '1') + "\rz", false, {c(13), c('z')}},
};

class DecoderTable : public testing::TestWithParam<DecoderCase> {};

// Both lists are compared as describeKeys writes them, so a failure prints readable keys.
TEST_P(DecoderTable, GivesKeys) {
    const DecoderCase& test = GetParam();
    EXPECT_EQ(describeKeys(decodeAll(test.bytes, test.terminal)), describeKeys(test.keys));
}

// GoogleTest needs the names that caseName returns to be unique within the suite and free of
// spaces and punctuation, which a new row's name has to respect.
INSTANTIATE_TEST_SUITE_P(Bytes, DecoderTable, testing::ValuesIn(decoderCases), caseName);

// There is no flush here, since that would end the wait being tested. Five bytes give no key, and
// the final D completes ESC [1;5D, which is Ctrl+Left, x(115).
TEST(KeyDecoder, WaitsForTheRestOfASequence) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (const char byte : std::string("\x1b[1;5")) decodeByte(decoder, static_cast<std::uint8_t>(byte), keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoderPending(decoder));
    decodeByte(decoder, 'D', keys);
    EXPECT_FALSE(decoderPending(decoder));
    EXPECT_EQ(describeKeys(keys), describeKeys({x(115)}));
}

// A reply split anywhere is still passed over whole: until its last byte
// the decoder waits for more (the terminal's Esc timeout runs from the
// latest byte), and nothing of it comes out.
TEST(KeyDecoder, AReplyIsPendingUntilItsEnd) {
    // Two strings ended by BEL and by ESC \, a device control string, and a sequence of 200
    // digits, which must be followed to its final R however long it grows.
    const std::string replies[] = {
        "\x1b]11;rgb:0000/0000/0000\x07",
        "\x1b]10;rgb:ffff/ffff/ffff\x1b\\",
        "\x1bP>|xterm(388)\x1b\\",
        "\x1b[" + std::string(200, '1') + "R",
    };
    for (const std::string& reply : replies) {
        KeyDecoder decoder;
        decoder.escapeMeansAlt = true;
        std::vector<Key> keys;
        for (std::size_t i = 0; i < reply.size(); ++i) {
            decodeByte(decoder, static_cast<std::uint8_t>(reply[i]), keys);
            EXPECT_EQ(decoderPending(decoder), i + 1 < reply.size()) << reply << " byte " << i;
        }
        EXPECT_TRUE(keys.empty()) << reply << ": " << describeKeys(keys);
        // A plain letter shows that the decoder is back at its start: with escapeMeansAlt set, an
        // ESC left over would make an Alt key of it, and an unfinished string would swallow it.
        decodeByte(decoder, 'a', keys);
        EXPECT_EQ(describeKeys(keys), describeKeys({c('a')})) << reply;
    }
}

}  // namespace
