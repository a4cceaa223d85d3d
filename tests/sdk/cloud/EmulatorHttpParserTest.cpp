// The emulator's request parser: heads and bodies as they arrive in pieces, and every refusal it makes.

#include "sdk/cloud/emulator/detail/HttpRequestParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sdk::cloud::emulator_detail {
namespace {

using Status = HttpRequestParser::Status;

// Drives the request parser with literal requests and checks the status, the parsed fields and the
// HTTP code of each refusal. Parse() gets the whole buffer so far on each call, not just the new
// bytes, and answers NeedMore until the request is complete or refused. Body and byte count are
// read only after Complete. Several tests feed the same wire both whole and in pieces, since the
// outcome must not depend on how the bytes arrive. The last test runs a table of bad requests,
// each against a new parser with small limits.
TEST(HttpRequestParser, ReadsARequestFedOneByteAtATime) {
    const std::string wire =
        "POST /v0/b/x/o?name=a%2Fb HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nX-Two:  spaced  "
        "\r\n\r\nhelloGET";
    HttpRequestParser parser;
    std::string buffer;
    Status status = Status::NeedMore;
    // The loop ends at the first status other than NeedMore, so the trailing "GET", the start of a
    // next request, never reaches the buffer.
    for (size_t i = 0; i < wire.size() && status == Status::NeedMore; ++i) {
        buffer += wire[i];
        status = parser.Parse(buffer);
    }
    ASSERT_EQ(status, Status::Complete);
    EXPECT_EQ(parser.method(), "POST");
    EXPECT_EQ(parser.target(), "/v0/b/x/o?name=a%2Fb");
    // The lookup name is lower case while the wire has "Content-Length", so header names must
    // match without regard to case.
    EXPECT_EQ(parser.Header("content-length"), "5");
    // The blanks on both sides of the value are stripped.
    EXPECT_EQ(parser.Header("x-two"), "spaced");
    EXPECT_EQ(parser.Body(buffer), "hello");
    // Equality shows that Complete came on the very byte that ended the body: one byte early or
    // late and the two sizes would differ.
    EXPECT_EQ(parser.consumed(), buffer.size());
    EXPECT_TRUE(parser.keepAlive());
}

TEST(HttpRequestParser, DecodesChunkedBodiesInPieces) {
    const std::string wire =
        "PUT /a.json HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: "
        "chunked\r\n\r\n4\r\nWiki\r\n5;x=y\r\npedia\r\n0\r\nT: "
        "1\r\n\r\n";
    // One byte at a time splits every CRLF and size line, three bytes cuts at shifting places, and
    // the full size gives the parser everything in one call.
    for (const size_t step : {size_t(1), size_t(3), wire.size()}) {
        SCOPED_TRACE(step);
        HttpRequestParser parser;
        std::string buffer;
        Status status = Status::NeedMore;
        for (size_t i = 0; i < wire.size() && status == Status::NeedMore; i += step) {
            // substr() shortens the last piece when fewer than step bytes are left.
            buffer += wire.substr(i, step);
            status = parser.Parse(buffer);
        }
        ASSERT_EQ(status, Status::Complete);
        // The chunks of 4 and 5 bytes are joined into 9; the extension ";x=y" and the trailer "T:
        // 1" must not show up in the body.
        EXPECT_EQ(parser.Body(buffer), "Wikipedia");
        // This counts bytes on the wire, with size lines, CRLFs and trailers, not the 9 decoded
        // ones. A caller needs that figure to find where the next request starts.
        EXPECT_EQ(parser.consumed(), wire.size());
    }
}

TEST(HttpRequestParser, ConnectionAndExpectHeadersAreHonoured) {
    HttpRequestParser old;
    // A 1.0 request passes without a Host header, which the table below shows to be refused for
    // 1.1, and its connection is not kept by default.
    ASSERT_EQ(old.Parse("GET / HTTP/1.0\r\n\r\n"), Status::Complete);
    EXPECT_FALSE(old.keepAlive());
    HttpRequestParser closing;
    // The capital in "Close" checks that the header's value is compared without regard to case.
    ASSERT_EQ(closing.Parse("GET / HTTP/1.1\r\nHost: h\r\nConnection: Close\r\n\r\n"), Status::Complete);
    EXPECT_FALSE(closing.keepAlive());
    HttpRequestParser expecting;
    // The head is complete but none of the 3 body bytes are there, so the status stays NeedMore.
    // headComplete() and expectsContinue() must already answer here, because the client may hold
    // the body back until it is told to go on.
    EXPECT_EQ(
        expecting.Parse("POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n"),
        Status::NeedMore);
    EXPECT_TRUE(expecting.headComplete());
    EXPECT_TRUE(expecting.expectsContinue());
}

// Found by fuzzing: a line exactly at the cap, its CR arrived but not yet its LF, was refused although the
// whole line is accepted.
TEST(HttpRequestParser, ALineAtTheCapReadsTheSameHoweverItsBytesArrive) {
    HttpParseLimits limits;
    limits.maxLineBytes = 100;
    // "X: " is 3 bytes and the value 97, which makes exactly the cap of 100. The CRLF is not
    // counted: with the CR in and the LF still to come, 101 bytes are waiting and the line must
    // still pass.
    const std::string line = "X: " + std::string(97, 'a');  // 100 bytes
    const std::string wire = "GET / HTTP/1.1\r\nHost: h\r\n" + line + "\r\n\r\n";
    HttpRequestParser whole(limits);
    ASSERT_EQ(whole.Parse(wire), Status::Complete);
    HttpRequestParser pieces(limits);
    Status status = Status::NeedMore;
    // Every prefix is tried, each in a fresh temporary string, so the parser cannot lean on the
    // storage of an earlier call.
    for (size_t n = 1; n <= wire.size() && status == Status::NeedMore; ++n)
        status = pieces.Parse(wire.substr(0, n));
    EXPECT_EQ(status, Status::Complete) << pieces.errorText();
}

// Found by fuzzing: Beast looks past a short request line for its version; fed in pieces it waited for ever
// where the whole buffer was refused.
TEST(HttpRequestParser, AShortRequestLineIsRefusedHoweverItsBytesArrive) {
    // The first line ends in "5" where the version belongs, and "/1.1" turns up only after the
    // blank line, outside the head.
    const std::string wire = "POST /a?b=c: 5\r\n\r\nh/1.1\r" + std::string(40, '\0') + "\n\r\n";
    HttpRequestParser whole;
    EXPECT_EQ(whole.Parse(wire), Status::Error);
    EXPECT_EQ(whole.errorStatus(), 400);
    HttpRequestParser pieces;
    Status status = Status::NeedMore;
    // The wire is 67 bytes and the steps are multiples of 6, so the bound runs 6 past the end: the
    // last step, n = 72, is cut by substr() to the full wire. Stopping at wire.size() would end at
    // 66 and leave the last byte out.
    for (size_t n = 6; status == Status::NeedMore && n < wire.size() + 6; n += 6)
        status = pieces.Parse(std::string_view(wire).substr(0, n));
    EXPECT_EQ(status, Status::Error);
    EXPECT_EQ(pieces.errorStatus(), 400);
}

TEST(HttpRequestParser, RefusesWhatItCannotSafelyRead) {
    // The caps are small so that short literals can pass one of them without touching the others.
    HttpParseLimits limits;
    limits.maxLineBytes = 100;
    limits.maxHeaderBytes = 400;
    limits.maxBodyBytes = 1000;
    struct Case {
        std::string what, wire;
        int status;
    };
    // Where a request has more than one fault, the expected code also fixes which is reported:
    // several entries lack a Host, which alone gives 400, yet must answer 413, 415, 501, 505 or
    // 417. The chunk size 3e9 is hexadecimal for 1001, one over the body cap, and is refused
    // before any data arrives. Strings holding a NUL pass their length, 28 or 48, since a plain
    // literal would be cut at the NUL.
    const std::vector<Case> cases{
        {"request line over the line cap", "GET /" + std::string(200, 'a'), 414},
        {"header line over the line cap", "GET / HTTP/1.1\r\nX: " + std::string(200, 'a'), 400},
        {"head over the total cap",
         "GET / HTTP/1.1\r\n" +
             [] {
                 std::string h;
                 // Each line is 65 bytes, under the line cap of 100, but ten of them with their
                 // CRLFs make 670, over the total cap of 400. Only the total can be what refuses
                 // this head.
                 for (int i = 0; i < 10; ++i)
                     h += "X-" + std::to_string(i) + ": " + std::string(60, 'v') + "\r\n";
                 return h;
             }(),
         431},
        {"body over the cap", "POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", 413},
        {"length past 64 bits", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413},
        {"chunk over the cap", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3e9\r\n",
         413},
        {"gzip body", "POST / HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: 1\r\n\r\nx", 415},
        {"stacked codings", "POST / HTTP/1.1\r\nContent-Encoding: identity, br\r\n\r\n", 415},
        {"unknown transfer coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"length beside chunked",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400},
        {"two different lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", 400},
        {"signed length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        // Found by fuzzing: a whole long line passed where the same line arriving in pieces did not.
        {"trailer line over the line cap, arrived whole",
         "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: " + std::string(200, 'a') +
             "\r\n\r\n",
         400},
        {"malformed chunk size", "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         400},
        {"chunk without its CRLF",
         "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n0\r\n\r\n", 400},
        {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\n", 400},
        {"unknown version", "GET / HTTP/3.0\r\n\r\n", 505},
        {"no version", "GET /\r\n\r\n", 400},
        {"absolute target", "GET http://x/ HTTP/1.1\r\n\r\n", 400},
        {"space in a header name", "GET / HTTP/1.1\r\nBad Name: x\r\n\r\n", 400},
        {"folded header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400},
        {"control character in the target", "GET /a\x01 HTTP/1.1\r\n\r\n", 400},
        {"unknown expectation", "POST / HTTP/1.1\r\nExpect: 200-ok\r\n\r\n", 417},
        {"blank line first", "\r\nGET / HTTP/1.1\r\n\r\n", 400},
        // What a mature parser refuses and ours once read (each alone is the only fault of its request).
        {"NUL in the method", std::string("GE\0T / HTTP/1.1\r\nHost: h\r\n\r\n", 28), 400},
        {"NUL in a header name", std::string("POST / HTTP/1.1\r\nHost: h\r\nContent-Length\0: 5\r\n\r\n", 48),
         400},
        {"bare LF ending a line", "GET / HTTP/1.1\nHost: h\r\n\r\n", 400},
        {"bare LF ending the head", "GET / HTTP/1.1\r\nHost: h\r\n\n", 400},
        {"bare CR in a header value", "GET / HTTP/1.1\r\nHost: h\r\nX: a\rb\r\n\r\n", 400},
        {"control character in a header value", "GET / HTTP/1.1\r\nHost: h\r\nX: a\x01b\r\n\r\n", 400},
        {"no Host", "GET / HTTP/1.1\r\nX: y\r\n\r\n", 400},
        {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        {"Content-Length in the trailers",
         "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nContent-Length: 5\r\n\r\n",
         400},
        {"bare LF in a chunk line",
         "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n1\na\r\n", 400},
    };
    for (const Case& c : cases) {
        // All cases share the assertions below, so a failure needs the case's name to be told
        // apart.
        SCOPED_TRACE(c.what);
        // A new parser for each case keeps one refusal from colouring the next.
        HttpRequestParser parser(limits);
        EXPECT_EQ(parser.Parse(c.wire), Status::Error);
        EXPECT_EQ(parser.errorStatus(), c.status) << parser.errorText();
    }
}

}  // namespace
}  // namespace sdk::cloud::emulator_detail
