// The wire codec: what each request and reply looks like in bytes, and how a
// stream of them is framed again, including garbage and split reads.
#include <gtest/gtest.h>

#include "vprinter/protocol.h"

using namespace kq::vprinter;

namespace {

// Expects a single complete reply that uses up all of b.
Reply ParseOne(const Bytes& b) {
    ReplyParse p = ParseReply(b);
    EXPECT_EQ(p.state, ParseState::Complete) << HexBytes(b);
    EXPECT_EQ(p.consumed, b.size()) << HexBytes(b);
    return p.reply;
}

} // namespace

TEST(VprinterProtocol, RequestsHaveTheDocumentedBytes) {
    EXPECT_EQ(EncodeAutoStatus(AutoStatusMode::On), (Bytes{0x10, 0x14, 0x07, 0x01}));
    EXPECT_EQ(EncodeAutoStatus(AutoStatusMode::Extended), (Bytes{0x10, 0x14, 0x07, 0x04}));
    EXPECT_EQ(EncodeRealTimeStatusRequest(2), (Bytes{0x10, 0x04, 0x02}));
    EXPECT_EQ(EncodeIdentityQuery(IdentityField::SerialNumber), (Bytes{0x1D, 0x49, 'D'}));
    EXPECT_EQ(EncodeEnterSettingMode(), (Bytes{0x1D, 0x28, 0x45, 3, 0, 1, 'I', 'N'}));
    EXPECT_EQ(EncodeWriteCustomize(0x0102, 0x0A0B0C0D),
              (Bytes{0x1D, 0x28, 0x45, 7, 0, 5, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(EncodeWriteMemorySwitch(2, 0x81),
              (Bytes{0x1D, 0x28, 0x45, 10, 0, 3, 2, '1', '0', '0', '0', '0', '0', '0', '1'}));
    EXPECT_EQ(EncodeTestPrint(2), (Bytes{0x1D, 0x28, 0x41, 2, 0, 0, 2}));
}

TEST(VprinterProtocol, EveryRequestParsesBackAndNeedsAllItsBytes) {
    struct Case {
        Bytes bytes;
        RequestKind kind;
        std::uint8_t arg;
    };
    const Case cases[] = {
        {EncodeAutoStatus(AutoStatusMode::On), RequestKind::AutoStatus, 1},
        {EncodeAutoStatus(AutoStatusMode::Battery), RequestKind::AutoStatus, 5},
        {EncodeRealTimeStatusRequest(4), RequestKind::RealTimeStatus, 4},
        {EncodeInitialize(), RequestKind::Initialize, 0},
        {EncodeIdentityQuery(IdentityField::MacAddress), RequestKind::Identity, 'J'},
        {EncodeReadCustomize(300), RequestKind::Setting, 0},
        {EncodeLeaveSettingMode(), RequestKind::Setting, 0},
        {EncodeTestPrint(3), RequestKind::TestPrint, 3},
    };
    for (const auto& c : cases) {
        // Every proper prefix must report NeedMore, so a request split across reads is never
        // parsed early.
        for (std::size_t n = 1; n < c.bytes.size(); ++n)
            EXPECT_EQ(ParseRequest(std::span(c.bytes).first(n)).state, ParseState::NeedMore)
                << HexBytes(c.bytes) << " cut at " << n;
        RequestParse p = ParseRequest(c.bytes);
        ASSERT_EQ(p.state, ParseState::Complete) << HexBytes(c.bytes);
        EXPECT_EQ(p.consumed, c.bytes.size());
        EXPECT_EQ(p.request.kind, c.kind);
        EXPECT_EQ(p.request.arg, c.arg);
    }
    RequestParse p = ParseRequest(EncodeReadCustomize(300));
    EXPECT_EQ(p.request.fn, SettingFn::ReadCustomize);
    // 300 is 0x012C, so the data holds its low byte first: 2C 01.
    EXPECT_EQ(p.request.data, (Bytes{0x2C, 0x01}));
    // A test print carries exactly two parameter bytes; any other length is print data.
    const Bytes longer{0x1D, 0x28, 0x41, 3, 0, 0, 2, 0};
    EXPECT_EQ(ParseRequest(longer).request.kind, RequestKind::PrintData);
}

TEST(VprinterProtocol, PrintDataRunsUpToTheNextCommand) {
    Bytes in{'a', 'b', 'c', 0x10, 0x04, 0x01};
    RequestParse p = ParseRequest(in);
    EXPECT_EQ(p.request.kind, RequestKind::PrintData);
    // Print data stops right before DLE EOT, which is then parsed as its own request.
    EXPECT_EQ(p.consumed, 3u);
    // DLE followed by no command is print data too, and does not stall the stream.
    p = ParseRequest(Bytes{0x10, 0x41, 0x10, 0x04, 0x02});
    EXPECT_EQ(p.request.kind, RequestKind::PrintData);
    // DLE 41 matches no command, so both bytes are taken as print data and the next parse starts
    // at the real DLE EOT.
    EXPECT_EQ(p.consumed, 2u);
}

TEST(VprinterProtocol, OversizedSettingCommandIsDroppedNotAwaited) {
    Bytes in{0x1D, 0x28, 0x45, 0xFF, 0xFF, 1};
    RequestParse p = ParseRequest(in);
    EXPECT_EQ(p.state, ParseState::Invalid);
    // Only the 5 header bytes are consumed. The parser resumes right after them rather than
    // waiting for 65535 bytes.
    EXPECT_EQ(p.consumed, 5u);
    // A declared length of 0 is invalid as well.
    EXPECT_EQ(ParseRequest(Bytes{0x1D, 0x28, 0x45, 0, 0}).state, ParseState::Invalid);
}

TEST(VprinterProtocol, StatusWordFramingBitsAreForced) {
    StatusWord s = StatusWord::FromValue(0xFFFFFFFF);
    Bytes b = EncodeStatusWord(s);
    // In the first byte bit 4 is forced on and bits 0, 1 and 7 are forced off, so FF becomes 7C.
    // The other three bytes pass unchanged.
    EXPECT_EQ(b, (Bytes{0x7C, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ParseOne(b).kind, ReplyKind::AutoStatus);
    EXPECT_EQ(EncodeStatusWord(StatusWord{}), (Bytes{0x10, 0, 0, 0}));
    // The value is read low byte first, and 0x10 already has the forced bits, so this value round
    // trips unchanged.
    EXPECT_EQ(StatusWord::FromValue(0x00020810).Value(), 0x00020810u);
}

TEST(VprinterProtocol, ExtendedStatusReplyHasTheBytesTheStatusViewTests) {
    ExtendedStatus e;
    e.flags = {0x03, 0x02, 0x01, 0x00, 0x1F, 0x00}; // offsets 2..7
    Bytes b = EncodeExtendedStatus(e);
    ASSERT_GE(b.size(), 7u);
    // The reply starts with the two-byte header 37 23, and the six flag bytes follow at offsets 2
    // to 7.
    EXPECT_EQ(b[0], 0x37);
    EXPECT_EQ(b[1], 0x23);
    EXPECT_EQ(b[2] & 0x03, 0x03);
    EXPECT_EQ(b[3] & 0x03, 0x02);
    EXPECT_EQ(b[4] & 0x01, 0x01);
    EXPECT_EQ(b[6] & 0x1F, 0x1F);
    // Every byte but the last must be nonzero. A zero ends a block, so a zero flag byte would cut
    // the reply short.
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
        EXPECT_NE(b[i], 0) << i;
    EXPECT_EQ(ParseOne(b).extended, e);
}

TEST(VprinterProtocol, RepliesRoundTrip) {
    Reply r = ParseOne(EncodeIdentity(IdentityField::SerialNumber, std::string("AB\0C", 4)));
    EXPECT_EQ(r.kind, ReplyKind::Identity);
    EXPECT_EQ(r.field, IdentityField::SerialNumber);
    // The NUL is removed from the text instead of being sent.
    EXPECT_EQ(r.text, "ABC"); // a NUL would end the block early
    r = ParseOne(EncodeCustomize(65535, 4294967295u));
    EXPECT_EQ(r.number, 65535u);
    EXPECT_EQ(r.value, 4294967295u);
    EXPECT_TRUE(r.ok);
    // A customize reply without a value parses as ok false but keeps its kind.
    r = ParseOne(EncodeCustomize(7, std::nullopt));
    EXPECT_EQ(r.kind, ReplyKind::Customize);
    EXPECT_FALSE(r.ok);
    r = ParseOne(EncodeMemorySwitch(3, 0x81));
    EXPECT_EQ(r.number, 3u);
    EXPECT_EQ(r.value, 0x81u);
    r = ParseOne(EncodeAck(SettingFn::Leave, false));
    EXPECT_EQ(r.fn, SettingFn::Leave);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(ParseOne(EncodeBattery(0x3230)).value, 0x3230u);
    EXPECT_EQ(ParseOne(EncodeSecondStatus(0xDEADBEEF)).value, 0xDEADBEEFu);
    r = ParseOne(EncodeRealTimeStatus(0xFF));
    EXPECT_EQ(r.kind, ReplyKind::RealTimeStatus);
    // The forced bits hold even for FF: bits 1 and 4 set, bits 0 and 7 clear.
    EXPECT_EQ(r.byte & 0x93, 0x12);
}

TEST(VprinterProtocol, BusyBlockHasTheDocumentedBytesAndNothingElsePasses) {
    EXPECT_EQ(EncodeBusy(), (Bytes{0x37, 0x28, 'B', 'U', 'S', 'Y', 0x00}));
    EXPECT_EQ(ParseOne(EncodeBusy()).kind, ReplyKind::Busy);
    // A client takes "busy" only from the exact block, never from a look-alike.
    for (const Bytes& b : {Bytes{0x37, 0x28, 0x00}, Bytes{0x37, 0x28, 'B', 'U', 'S', 0x00},
                           Bytes{0x37, 0x28, 'B', 'U', 'S', 'Y', '!', 0x00}}) {
        ReplyParse p = ParseReply(b);
        EXPECT_EQ(p.state, ParseState::Invalid) << HexBytes(b);
        // Each look-alike is consumed whole, so the parser resumes after it instead of taking a
        // later byte as a new start.
        EXPECT_EQ(p.consumed, b.size()) << HexBytes(b);
    }
    Bytes cut = EncodeBusy();
    cut.pop_back();
    // Without the terminating zero the block is still awaited, not rejected.
    EXPECT_EQ(ParseReply(cut).state, ParseState::NeedMore);
}

TEST(VprinterProtocol, ReaderFramesAMixedStreamSplitAnywhere) {
    Bytes stream;
    auto add = [&](const Bytes& b) { stream.insert(stream.end(), b.begin(), b.end()); };
    add(EncodeStatusWord(StatusWord::FromValue(0x00000818)));
    add({0xFF, 0x00});             // garbage: dropped
    add({0x37, 0x23, 0x41, 0x00}); // extended status of the wrong length: dropped
    add(EncodeIdentity(IdentityField::Firmware, "1.02"));
    add(EncodeRealTimeStatus(0x08));
    add(EncodeExtendedStatus({}));
    // The stream is split at every possible point, including empty first and second halves.
    for (std::size_t split = 0; split <= stream.size(); ++split) {
        ReplyReader reader;
        std::vector<ReplyKind> kinds;
        reader.Feed(std::span(stream).first(split));
        while (auto r = reader.Next())
            kinds.push_back(r->kind);
        reader.Feed(std::span(stream).subspan(split));
        while (auto r = reader.Next())
            kinds.push_back(r->kind);
        EXPECT_EQ(kinds,
                  (std::vector<ReplyKind>{ReplyKind::AutoStatus, ReplyKind::Identity,
                                          ReplyKind::RealTimeStatus, ReplyKind::ExtendedStatus}))
            << "split at " << split;
        // The 2 garbage bytes plus the 4 bytes of the wrong-length reply make 6 dropped bytes.
        EXPECT_EQ(reader.Dropped(), 6u);
    }
}

TEST(VprinterProtocol, UnterminatedBlockIsDroppedAtTheSizeLimit) {
    Bytes b{0x37, 0x49};
    b.resize(kMaxBlockSize - 1, 'x');
    // One byte short of the size limit, an unterminated block is still awaited.
    EXPECT_EQ(ParseReply(b).state, ParseState::NeedMore);
    b.push_back('x');
    ReplyParse p = ParseReply(b);
    EXPECT_EQ(p.state, ParseState::Invalid);
    // At the limit only the first byte is dropped, so the reader looks for a new block start at
    // the next byte.
    EXPECT_EQ(p.consumed, 1u);
}
