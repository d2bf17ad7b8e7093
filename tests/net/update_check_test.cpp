/*
 * Exercises the update check end to end against a local TestServer: fetchVersionText sends an
 * HTTP/1.0 GET, reads the reply under a time limit and returns at most three characters of the
 * trimmed body, and checkForUpdate turns that text into an UpdateOutcome through versionNumber and
 * updateOutcome. The pure helpers are tested directly: parseHttpUrl for addresses,
 * parseVersionReply for raw replies, and the periodic schedule through updateIntervalDays and
 * periodicCheckDue. Server scripts are callbacks on a Session that send pieces, pause and watch
 * running(). The server records the request, whether it accepted a connection and which side
 * closed first. UpdateUrlOverride changes the address that checkForUpdate() without arguments
 * uses.
 */
#include "net/update_check.h"

#include "i18n/product.h"
#include "support/update_url_override.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

using namespace std::chrono_literals;
using net::UpdateOutcome;
using nettest::ClosedPort;
using nettest::Script;
using nettest::Session;
using nettest::TestServer;

// A complete header that ends in the blank line separating it from the body.
constexpr char kHeader[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

std::string withHeader(const std::string& body) { return kHeader + body; }

TEST(UpdateCheck, BodyDecidesTheOutcome) {
  struct Case {
    std::string body;
    QString text;
    UpdateOutcome outcome;
  };
  // 220 gives NoUpdate while 221 (in SendsTheExactRequest) gives NewUpdate, which ties these
  // outcomes to a product::kVersion of 220. Bodies are trimmed and cut to three characters, so
  // 1234 reads as 123. Text without a leading number reads as 0, which counts as a connection
  // problem.
  const Case cases[] = {
      {"230\n", "230", UpdateOutcome::NewUpdate},       {"220", "220", UpdateOutcome::NoUpdate},
      {"2.3", "2.3", UpdateOutcome::NoUpdate},  // reads as 2
      {"1234", "123", UpdateOutcome::NoUpdate},         {"-5", "-5", UpdateOutcome::NoUpdate},
      {"  999  \r\n", "999", UpdateOutcome::NewUpdate}, {"abc", "abc", UpdateOutcome::ConnectionProblem},
      {"", "", UpdateOutcome::ConnectionProblem},
  };
  for (const Case& c : cases) {
    {
      TestServer server(nettest::replyAndClose(withHeader(c.body)));
      EXPECT_EQ(net::fetchVersionText(server.url(), QString()), c.text) << c.body;
    }
    TestServer server(nettest::replyAndClose(withHeader(c.body)));
    EXPECT_EQ(net::checkForUpdate(server.url()), c.outcome) << c.body;
  }
}

TEST(UpdateCheck, ReplyWithoutHeaderSeparatorIsAConnectionProblem) {
  // Without a blank line after the status line there is no body to read.
  TestServer server(nettest::replyAndClose("HTTP/1.0 200 OK\r\n230\r\n"));
  EXPECT_EQ(net::checkForUpdate(server.url()), UpdateOutcome::ConnectionProblem);
}

TEST(UpdateCheck, ReplyInSeveralPiecesIsReadWhole) {
  TestServer server([](Session& s) {
    // The header separator is split across the third and fourth pieces and the body across the
    // last two, with 150 ms between them, so one read is not enough and the reader must keep
    // reading until the server closes.
    for (const char* piece : {"HTTP/1.0 200 OK\r\n", "Server: test\r\n\r", "\n", "2", "31\r\n"}) {
      if (!s.send(piece)) break;
      s.pause(150ms);
    }
    return false;
  });
  EXPECT_EQ(net::fetchVersionText(server.url(), QString()), QStringLiteral("231"));
}

TEST(UpdateCheck, SendsTheExactRequest) {
  TestServer server(nettest::replyAndClose(withHeader("221")));
  // Only the override makes checkForUpdate() without an address reach the local server.
  const UpdateUrlOverride override(server.url());
  EXPECT_EQ(net::updateInformationUrl(), server.url());
  EXPECT_EQ(net::checkForUpdate(), UpdateOutcome::NewUpdate);
  // The Host header carries no port, even though the server listens on a nonstandard one.
  EXPECT_EQ(server.request(),
            "GET /files/quillet.dat HTTP/1.0\r\n"
            "Host: 127.0.0.1\r\n"
            "Accept: */*\r\n"
            "User-Agent: Lumavane JPG to HDR 2.2\r\n"
            "Connection: close\r\n\r\n");
}

TEST(UpdateCheck, EmptyAgentSendsTheDefaultAgentAndEmptyPathSendsSlash) {
  TestServer server(nettest::replyAndClose(withHeader("230")));
  // A URL without a path becomes / in the request line, and an empty agent string selects the
  // built-in agent.
  EXPECT_EQ(net::fetchVersionText(QStringLiteral("http://127.0.0.1:%1").arg(server.port()), QString()),
            QStringLiteral("230"));
  EXPECT_EQ(server.request(),
            "GET / HTTP/1.0\r\n"
            "Host: 127.0.0.1\r\n"
            "Accept: */*\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en)\r\n"
            "Connection: close\r\n\r\n");
}

TEST(UpdateCheck, HostNamesAreResolved) {
  // "localhost" may resolve to ::1 first; the server listens on 127.0.0.1 only.
  TestServer server(nettest::replyAndClose(withHeader("230")));
  // The query string travels unchanged in the request path.
  EXPECT_EQ(net::fetchVersionText(QStringLiteral("http://localhost:%1/v?x=1").arg(server.port()),
                                  QStringLiteral("agent")),
            QStringLiteral("230"));
  const std::string start = "GET /v?x=1 HTTP/1.0\r\nHost: localhost\r\nAccept: */*\r\nUser-Agent: agent\r\n";
  EXPECT_EQ(server.request().substr(0, start.size()), start);
}

TEST(UpdateCheck, UnusableUrlsGiveAnEmptyResultWithoutConnecting) {
  TestServer server(nettest::replyAndClose(withHeader("230")));
  const QString port = QString::number(server.port());
  // A missing scheme, https, ftp, no host, an empty host, a non-numeric port, port 0 and a port
  // above 65535 are all turned down before any connection is made; the 2 s limit only bounds the
  // test if one were made.
  for (const QString& url :
       {QString(), QStringLiteral("127.0.0.1:%1/files/quillet.dat").arg(port),
        QStringLiteral("https://127.0.0.1:%1/").arg(port), QStringLiteral("ftp://127.0.0.1:%1/").arg(port),
        QStringLiteral("http://"), QStringLiteral("http://:%1/").arg(port),
        QStringLiteral("http://127.0.0.1:x/"), QStringLiteral("http://127.0.0.1:0/"),
        QStringLiteral("http://127.0.0.1:99999/")}) {
    EXPECT_EQ(net::fetchVersionText(url, QString(), 2s), QString()) << url.toStdString();
  }
  const UpdateUrlOverride override(QStringLiteral("not a url"));
  EXPECT_EQ(net::checkForUpdate(), UpdateOutcome::ConnectionProblem);
  // Stopping the server first makes accepted() final before it is checked.
  server.stop();
  EXPECT_FALSE(server.accepted());
}

TEST(UpdateCheck, ParsesUrls) {
  struct Case {
    const char* url;
    const char* host;
    const char* path;
    uint16_t port;
  };
  // Scheme and host are case-insensitive and the host is lower-cased. The port defaults to 80, an
  // empty path becomes /, a bare query gets a leading /, IPv6 brackets are dropped, and a space is
  // percent-encoded.
  for (const Case& c : {Case{"http://www.lumavane.example/files/quillet.dat", "www.lumavane.example",
                             "/files/quillet.dat", 80},
                        Case{"http://Example.org:8080/a/b.dat", "example.org", "/a/b.dat", 8080},
                        Case{"HTTP://example.org", "example.org", "/", 80},
                        Case{"http://example.org:81?q=1", "example.org", "/?q=1", 81},
                        Case{"http://[::1]:8000/x", "::1", "/x", 8000},
                        Case{"http://example.org/a b", "example.org", "/a%20b", 80}}) {
    const std::optional<net::HttpTarget> target = net::parseHttpUrl(QString::fromUtf8(c.url));
    ASSERT_TRUE(target) << c.url;
    EXPECT_EQ(target->host, QString::fromUtf8(c.host)) << c.url;
    EXPECT_EQ(target->path, QString::fromUtf8(c.path)) << c.url;
    EXPECT_EQ(target->port, c.port) << c.url;
  }
  for (const char* bad : {"", "www.lumavane.example/files/quillet.dat", "file:///etc/passwd", "http://",
                          "http://host:65536/", "http://host:-1/", "mailto:support@lumavane.example"}) {
    EXPECT_FALSE(net::parseHttpUrl(QString::fromUtf8(bad))) << bad;
  }
}

TEST(UpdateCheck, ClosedPortIsAConnectionProblem) {
  // A port with nothing listening, so the connection is refused at once.
  const ClosedPort closed;
  EXPECT_EQ(net::checkForUpdate(QStringLiteral("http://127.0.0.1:%1/files/quillet.dat").arg(closed.port())),
            UpdateOutcome::ConnectionProblem);
}

TEST(UpdateCheck, UnresolvableNameIsAConnectionProblem) {
  // Names under .example are reserved and do not resolve; the 1 s limit keeps the test short if
  // resolution stalls.
  EXPECT_EQ(net::checkForUpdate(QStringLiteral("http://www.lumavane.example/files/quillet.dat"), 1s),
            UpdateOutcome::ConnectionProblem);
}

TEST(UpdateCheck, TheDefaultLimitIsTenSeconds) { EXPECT_EQ(net::kFetchTimeLimit, 10s); }

TEST(UpdateCheck, SilentServerEndsEmptyAtTheLimit) {
  // A server that accepts and never answers: the exchange ends at the limit, neither much
  // before nor much after it.
  TestServer server(nettest::silentUntilClientCloses());
  // The server never sends anything, so only the limit can end the exchange.
  const auto limit = 500ms;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(net::fetchVersionText(server.url(), QString(), limit), QString());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, limit - 10ms);  // the wait counts whole milliseconds
  EXPECT_LT(took, limit + 5s);    // well below the default limit, even on a busy machine
  EXPECT_TRUE(server.accepted());
  // The client closing first shows that the limit, not the server, ended the exchange.
  EXPECT_TRUE(server.clientClosedFirst());
}

TEST(UpdateCheck, TricklingServerThatNeverClosesEndsAtTheLimit) {
  // One byte every 20 ms and never a close: what arrived by the deadline is parsed.
  TestServer server([](Session& s) {
    // The 45 header bytes plus 230\n arrive one per 20 ms, taking about one second, which is
    // inside the 2 s limit. After that only spaces follow, and trimming removes them.
    const std::string reply = withHeader("230\n");
    for (std::size_t i = 0; s.running(); ++i) {
      // Past the end of the reply each send is a single space; when a send fails the script ends
      // and returns running(), as the other scripts do.
      if (!s.send(std::string_view(i < reply.size() ? &reply[i] : " ", 1))) return s.running();
      s.pause(20ms);
    }
    return false;
  });
  EXPECT_EQ(net::fetchVersionText(server.url(), QString(), 2s), QStringLiteral("230"));
  EXPECT_TRUE(server.clientClosedFirst());
}

TEST(UpdateCheck, EndlessStreamsEndCleanly) {
  struct Case {
    std::string start;
    std::string repeated;
    QString text;
  };
  const std::string highBytes = "\x80\x9f\xa0\xff";
  // The reply buffer is bounded. A body that never ends yields what fitted, cut to three
  // characters. A separator that never comes, or a body made only of separators, gives empty text,
  // and high bytes are read as Latin-1.
  const Case cases[] = {
      {kHeader, "7", "777"},             // fills the buffer, no second separator
      {"HTTP/1.0 200 OK\r\n", "x", ""},  // never a separator
      {kHeader, highBytes, QString::fromLatin1(highBytes.substr(0, 3))},  // binary, never a zero
      {kHeader, std::string("\r\n\r\n", 4), ""},                          // separators only
  };
  for (const Case& c : cases) {
    TestServer server([&c](Session& s) {
      if (!s.send(c.start)) return s.running();
      // Keeps sending until a send fails, so only the client's own limit or buffer size can end
      // the read.
      while (s.send(c.repeated)) {
      }
      return s.running();
    });
    EXPECT_EQ(net::fetchVersionText(server.url(), QString(), 3s), c.text);
    EXPECT_TRUE(server.clientClosedFirst());
  }
}

TEST(UpdateCheck, BinaryRepliesAreParsedUpToTheFirstZeroByte) {
  struct Case {
    std::string reply;
    QString text;
  };
  // Parsing stops at the first zero byte, so 2, zero, 30 gives 2, and a zero before the status
  // line leaves nothing to parse.
  const Case cases[] = {
      {withHeader(std::string("2\0"
                              "30",
                              4)),
       "2"},
      {std::string("\0HTTP/1.0 200 OK\r\n\r\n230", 23), ""},
      {withHeader("\xff\xfe\x01"), QString::fromLatin1("\xff\xfe\x01")},
      {withHeader(std::string(3000, '5')), "555"},  // longer than the buffer
  };
  for (const Case& c : cases) {
    TestServer server(nettest::replyAndClose(c.reply));
    EXPECT_EQ(net::fetchVersionText(server.url(), QString()), c.text);
  }
}

TEST(ParseVersionReply, TakesTheTrimmedBodyBetweenSeparators) {
  struct Case {
    QByteArray reply;
    QString text;
  };
  // The body runs from the first blank line to the next one or to the end, and blanks, tabs, CR
  // and LF are trimmed from it. The status line is not checked, so a reply that opens with the
  // separator still yields 123 from 12345.
  const Case cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\n230\n", "230"},
      {"H\r\n\r\n \t 42 \r\n\r\nmore\r\n\r\n", "42"},
      {"H\r\n\r\n\r\n\r\n230", ""},
      {"H\r\n\r\n", ""},
      {"H\r\n230", ""},
      {"", ""},
      {"\r\n\r\n12345", "123"},
      {QByteArray("H\r\n\r\n2\0"
                  "31",
                  9),
       "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(net::parseVersionReply(c.reply), c.text) << c.reply.toStdString();
}

TEST(ParseVersionReply, RandomBytesGiveAtMostThreeCharacters) {
  // The fixed seed keeps the 2000 rounds reproducible.
  std::mt19937 random(2200);
  std::uniform_int_distribution<int> length(0, 3000), byte(0, 255), pick(0, 9);
  for (int round = 0; round < 2000; ++round) {
    QByteArray reply;
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
      // Mostly separator characters and digits, so that bodies turn up often.
      const int p = pick(random);
      // p of 0 or 2 gives CR and p of 1 gives LF, 3 to 5 give a digit, and 6 to 9 give any byte.
      reply.append(p < 3   ? "\r\n"[p % 2]
                   : p < 6 ? static_cast<char>('0' + byte(random) % 10)
                           : static_cast<char>(byte(random)));
    }
    // Only the three-character cap is checked, whatever the bytes are.
    EXPECT_LE(net::parseVersionReply(reply).size(), 3);
  }
}

TEST(VersionNumber, ReadsLikeCDecimal) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading blanks and tabs are skipped and a sign is read, but a leading newline stops the read
  // and gives 0. Reading stops at the first non-digit, so 2.3 is 2.
  for (const Case& c : {Case{"230", 230}, Case{"2.3", 2}, Case{" \t-5", -5}, Case{"+12", 12}, Case{"abc", 0},
                        Case{"", 0}, Case{"-", 0}, Case{"\n230", 0}, Case{"999", 999}}) {
    EXPECT_EQ(net::versionNumber(QString::fromLatin1(c.text)), c.value) << c.text;
  }
  // 0 means nothing usable was read. A negative number, and kVersion itself, mean no update, and
  // one above kVersion means a new one.
  EXPECT_EQ(net::updateOutcome(0), UpdateOutcome::ConnectionProblem);
  EXPECT_EQ(net::updateOutcome(-1), UpdateOutcome::NoUpdate);
  EXPECT_EQ(net::updateOutcome(product::kVersion), UpdateOutcome::NoUpdate);
  EXPECT_EQ(net::updateOutcome(product::kVersion + 1), UpdateOutcome::NewUpdate);
}

TEST(UpdateInformationUrl, DefaultsToTheProductAddress) {
  // Unsetting the variable removes any override from the environment before the default is
  // checked; an empty override also falls back to the default.
  qunsetenv("QUILLET_UPDATE_URL");
  EXPECT_EQ(net::updateInformationUrl(), QString::fromLatin1(product::kUpdateUrl));
  const UpdateUrlOverride empty{QString()};
  EXPECT_EQ(net::updateInformationUrl(), QString::fromLatin1(product::kUpdateUrl));
}

TEST(PeriodicCheck, IntervalsByRange) {
  // Ranges 0 to 4 map to 1, 7, 30, 90 and 180 days, 5 maps to never, and values outside, such as 6
  // and -1, map to 30 days.
  const std::pair<int32_t, std::optional<int>> table[] = {
      {0, 1}, {1, 7}, {2, 30}, {3, 90}, {4, 180}, {5, std::nullopt}, {6, 30}, {-1, 30}};
  for (const auto& [range, days] : table) EXPECT_EQ(net::updateIntervalDays(range), days) << range;
}

TEST(PeriodicCheck, DueAfterTheIntervalOnly) {
  // Times are in seconds, and a day is 86400 of them.
  const int64_t now = 1700000000;
  const int64_t day = 86400;
  EXPECT_TRUE(net::periodicCheckDue(1, now - 8 * day, now));
  EXPECT_FALSE(net::periodicCheckDue(1, now - 1 * day, now));
  EXPECT_FALSE(net::periodicCheckDue(1, now - 7 * day, now));  // later than, not equal
  // One second past seven days is enough to make the check due.
  EXPECT_TRUE(net::periodicCheckDue(1, now - 7 * day - 1, now));
  EXPECT_TRUE(net::periodicCheckDue(0, now - day - 1, now));
  // Range 5 is never due, however old the last check is, even one at time 0.
  EXPECT_FALSE(net::periodicCheckDue(5, 0, now));
  EXPECT_FALSE(net::periodicCheckDue(5, now - 1000 * day, now));
  // Range 42 falls back to 30 days: after 31 days the check is due, after 29 it is not.
  EXPECT_TRUE(net::periodicCheckDue(42, now - 31 * day, now));
  EXPECT_FALSE(net::periodicCheckDue(42, now - 29 * day, now));
}

}  // namespace
