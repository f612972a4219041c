// The CDDB client against scenarios replayed by a server of our own on 127.0.0.1.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimer>

#include "platform/cddb/cddb_client.h"
#include "tests/platform/cddb/cddb_test_server.h"

namespace {

using qv::cddb::CddbClient;
using qv::cddb::CddbMatch;
using qv::test::CddbScenario;
using qv::test::CddbTestServer;
using qv::test::cddbScenario;

// Three tracks starting at frames 0, 15000 and 30000, with the lead-out at frame 45000.
qv::cd::CdToc threeTracks() {
  qv::cd::CdToc toc;
  toc.tracks = {{1, 0, 15000, 0}, {2, 15000, 15000, 0}, {3, 30000, 15000, 0}};
  toc.leadOut = 45000;
  return toc;
}

// A complete level-6 read reply: the 210 status line, the entry lines and the lone "." that ends
// it. The server sends it byte for byte.
const QByteArray kEntry =
    "210 rock 1e025a03 CD database entry follows (until terminating `.')\r\n"
    "# xmcd\r\n#\r\nDISCID=1e025a03\r\n"
    "DTITLE=Some Artist / Some Album\r\n"
    "TTITLE0=First\r\nTTITLE1=Second\r\nTTITLE2=Third\r\n"
    "EXTD=\r\n.\r\n";

// One client wired to a test server, recording every error and state text it reports. The match
// handler stores the list it was offered and answers with choice, so a test sets choice before
// Query; -1 cancels, as a later test shows.
struct Lookup {
  CddbClient client;
  QStringList errors, states;
  std::vector<CddbMatch> offered;
  int choice = 0;
  // timeout goes to ConnectTimeOut in milliseconds; the failure table lowers it so that a case
  // that waits ends sooner.
  explicit Lookup(const CddbTestServer& server, int timeout = 5000) {
    client.Server = server.address();
    client.Email = QStringLiteral("ripper@example.org");
    client.ConnectTimeOut = timeout;
    client.OnError = [this](const QString& m) { errors << m; };
    client.OnState = [this](const QString& s) { states << s; };
    client.OnSelectMatch = [this](const std::vector<CddbMatch>& m, int& match) {
      offered = m;
      match = choice;
    };
  }
};

// Returns the first recorded command that starts with prefix, or an empty array when none was
// sent, which tests use to show a command never went out.
QByteArray commandStarting(const CddbTestServer& server, const QByteArray& prefix) {
  for (const QByteArray& c : server.commands())
    if (c.startsWith(prefix)) return c;
  return {};
}

TEST(CddbClient, ExactMatchReadsTheEntryAtLevelSix) {
  // The scenario's own rules come before the handshake rules, and the "cddb query " prefix answers
  // any query, so the disc ID sent is checked by the expectation below, not by the server.
  CddbTestServer server(cddbScenario({{"cddb query ", "200 rock 1e025a03 Some Artist / Some Album\r\n"},
                                      {"cddb read rock 1e025a03", kEntry}}));
  Lookup run(server);
  ASSERT_TRUE(run.client.Query(threeTracks())) << run.errors.join('\n').toStdString();
  EXPECT_EQ(run.client.DiscTitle, "Some Artist / Some Album");
  EXPECT_EQ(run.client.Artist, "Some Artist");
  EXPECT_EQ(run.client.Titles, QStringList({"First", "Second", "Third"}));
  EXPECT_TRUE(run.errors.isEmpty());
  // The e-mail address is split at its @ into the user and host fields of the hello command.
  EXPECT_EQ(commandStarting(server, "cddb hello"), "cddb hello ripper example.org MMCDDA 1.0");
  EXPECT_TRUE(server.commands().contains("proto 6"));
  // The expected query follows the CDDB disc ID. The starts plus the 150-frame lead-in are 150,
  // 15150 and 30150, or 2, 202 and 402 seconds, whose digit sums 2+4+6 give 0x0c. 45150 frames are
  // 602 seconds; less the first track's 2 seconds that leaves 600, which is 0x258. 3 tracks give
  // 03.
  EXPECT_EQ(commandStarting(server, "cddb query"), "cddb query 0c025803 3 150 15150 30150 602");
}

TEST(CddbClient, InexactMatchesAreOfferedAndTheChoiceIsRead) {
  const QByteArray list =
      "211 Found inexact matches, list follows (until terminating `.')\r\n"
      "rock 1e025a03 Artist A / Album A\r\n"
      "jazz 1e025a04 Artist B / Album B\r\n"
      "misc 1e025a05 Artist C / Album C\r\n.\r\n";
  CddbTestServer server(cddbScenario({{"cddb query ", list}, {"cddb read jazz 1e025a04", kEntry}}));
  Lookup run(server);
  // Picks the second match, jazz 1e025a04, the only one a read rule answers; reading any other
  // would get the server's 500 reply.
  run.choice = 1;
  ASSERT_TRUE(run.client.Query(threeTracks())) << run.errors.join('\n').toStdString();
  ASSERT_EQ(run.offered.size(), 3u);
  EXPECT_EQ(run.offered[2].artist, "Artist C");
  EXPECT_EQ(run.offered[2].title, "Album C");
  EXPECT_EQ(run.offered[1].category, "jazz");
  EXPECT_EQ(run.client.Titles.size(), 3);
}

TEST(CddbClient, CancellingTheMatchChoiceAbortsWithoutAnError) {
  const QByteArray list =
      "211 Found inexact matches\r\nrock 1e025a03 A / B\r\njazz 1e025a04 C / D\r\n.\r\n";
  CddbTestServer server(cddbScenario({{"cddb query ", list}, {"cddb read", kEntry}}));
  Lookup run(server);
  // A title set before the lookup shows that a cancelled lookup leaves the titles as they were.
  run.client.Titles = {"kept"};
  // A choice of -1 from the match handler cancels the lookup before any read is sent.
  run.choice = -1;
  EXPECT_FALSE(run.client.Query(threeTracks()));
  EXPECT_TRUE(run.client.Aborted());
  EXPECT_TRUE(run.errors.isEmpty());
  EXPECT_TRUE(commandStarting(server, "cddb read").isEmpty());
  EXPECT_EQ(run.client.Titles, QStringList({"kept"}));
}

TEST(CddbClient, UseFirstMatchSkipsTheChoice) {
  const QByteArray list = "211 Found\r\nrock 1e025a03 A / B\r\njazz 1e025a04 C / D\r\n.\r\n";
  CddbTestServer server(cddbScenario({{"cddb query ", list}, {"cddb read rock 1e025a03", kEntry}}));
  Lookup run(server);
  // With UseFirstMatch the first listed match, rock 1e025a03, is read without calling the match
  // handler, so offered stays empty.
  run.client.UseFirstMatch = true;
  EXPECT_TRUE(run.client.Query(threeTracks()));
  EXPECT_TRUE(run.offered.empty());
}

// Every failure is reported once and leaves the titles held before.
TEST(CddbClient, FailuresAreReportedOnceAndKeepTheTitles) {
  struct Case {
    const char* name;
    CddbScenario scenario;
    const char* error;
  };
  // Each case must end in exactly one error containing its text. The last two cases send a
  // category or disc ID that fails the checks, which the echoed-command check below relies on.
  const Case cases[] = {
      {"no match", cddbScenario({{"cddb query ", "202 No match for disc ID 1e025a03.\r\n"}}), "No match"},
      {"corrupt entry",
       cddbScenario({{"cddb query ", "200 rock 1e025a03 A / B\r\n"}, {"cddb read", "403 Database entry is corrupt.\r\n"}}),
       "cannot be read"},
      {"refused greeting", [] {
         // No rules of its own, but the handshake rules still come with it; only the greeting is
         // replaced by a 432 refusal.
         CddbScenario s = cddbScenario({});
         s.greeting = "432 No connections allowed: permission denied.\r\n";
         return s;
       }(), "refused the connection"},
      {"no level 6", cddbScenario({{"proto 6", "501 Illegal protocol level.\r\n"}}), "level 6"},
      {"garbage reply", cddbScenario({{"cddb query ", "hello there\r\n"}}), "not understood"},
      {"disconnect at the query", cddbScenario({{"cddb query ", CddbScenario::kClose}}), "closed the connection"},
      {"entry that never ends",
       cddbScenario({{"cddb query ", "200 rock 1e025a03 A / B\r\n"},
                     {"cddb read", "210 rock 1e025a03\r\nDTITLE=A / B\r\nTTITLE0=x\r\n"},
                     {"quit", CddbScenario::kClose}}),
       "did not answer"},
      {"bad category", cddbScenario({{"cddb query ", "200 Rock;quit 1e025a03 A / B\r\n"}}), "not understood"},
      {"bad disc id", cddbScenario({{"cddb query ", "211 x\r\nrock 1e02\r\nrock ../../etc A\r\n.\r\n"}}), "not understood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CddbTestServer server(c.scenario);
    // The entry without its closing "." is ended only by the client's time-out, so a short
    // time-out keeps that case quick.
    Lookup run(server, 1500);
    run.client.Titles = {"kept"};
    EXPECT_FALSE(run.client.Query(threeTracks()));
    ASSERT_EQ(run.errors.size(), 1) << run.errors.join('\n').toStdString();
    EXPECT_TRUE(run.errors[0].contains(c.error)) << run.errors[0].toStdString();
    EXPECT_EQ(run.client.Titles, QStringList({"kept"}));
    // Only checked categories and disc IDs are ever echoed back.
    static const QRegularExpression echoed(QStringLiteral("^cddb read [a-z]+ [0-9a-f]{8}$"));
    // Whatever the case, a read command may carry only a lowercase category and eight lowercase
    // hex digits, so a reply such as "Rock;quit" is never sent back as a command.
    for (const QByteArray& command : server.commands())
      if (command.startsWith("cddb read")) {
        EXPECT_TRUE(echoed.match(QString::fromUtf8(command)).hasMatch()) << command.constData();
      }
  }
}

TEST(CddbClient, SplitUtf8AndOverlongTitlesAreJoinedAndCapped) {
  // One title line of 100000 characters, far beyond the cap that the expectation for Titles[2]
  // checks.
  const QByteArray longLine = "TTITLE2=" + QByteArray(100000, 'x') + "\r\n";
  // Repeated DTITLE and TTITLE1 lines continue the same field and are joined with nothing between,
  // so "AC/DC " and " Live" become "AC/DC  Live" with both spaces. TTITLE3 and TTITLE99999 lie
  // beyond the TOC's three tracks and are dropped.
  const QByteArray entry = "210 rock 1e025a03 entry\r\n"
                           "DTITLE=Sigur R\xc3\xb3s / \xe3\x82\xa2\xe3\x83\xab\r\n"
                           "DTITLE=bum Part\r\n"
                           "TTITLE0=../../etc/passwd\r\n"
                           "TTITLE1=AC/DC \r\nTTITLE1= Live\r\n" +
                           longLine + "TTITLE3=beyond the last track\r\nTTITLE99999=far beyond\r\n.\r\n";
  CddbTestServer server(cddbScenario({{"cddb query ", "200 rock 1e025a03 x\r\n"}, {"cddb read", entry}}));
  Lookup run(server);
  ASSERT_TRUE(run.client.Query(threeTracks())) << run.errors.join('\n').toStdString();
  EXPECT_EQ(run.client.DiscTitle, QString::fromUtf8("Sigur R\xc3\xb3s / \xe3\x82\xa2\xe3\x83\xab" "bum Part"));
  // The artist is the part of the disc title before " / ".
  EXPECT_EQ(run.client.Artist, QString::fromUtf8("Sigur R\xc3\xb3s"));
  ASSERT_EQ(run.client.Titles.size(), 3);
  EXPECT_EQ(run.client.Titles[0], "../../etc/passwd");  // a text; file names are made safe where they are made
  EXPECT_EQ(run.client.Titles[1], "AC/DC  Live");
  EXPECT_EQ(run.client.Titles[2], QString(qv::cddb::kMaxTitleChars, 'x'));
}

TEST(CddbClient, AnEmailThatCouldSmuggleACommandIsRefusedBeforeConnecting) {
  CddbTestServer server(cddbScenario({}));
  // A line break, a space, an empty address and one without @ are each refused. Query and
  // QuerySites each report one error, hence two. One server serves every case, so its zero
  // connection count covers them all.
  for (const char* email : {"a@b\r\nquit", "a@b\nsites", "a b@c", "", "nobody"}) {
    SCOPED_TRACE(email);
    Lookup run(server);
    run.client.Email = QString::fromUtf8(email);
    EXPECT_FALSE(run.client.Query(threeTracks()));
    EXPECT_FALSE(run.client.QuerySites());
    EXPECT_EQ(run.errors.size(), 2);
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST(CddbClient, SilenceEndsAtTheTimeOutAndAbortEndsItAtOnce) {
  CddbScenario silent = cddbScenario({});
  // An empty greeting makes the server silent from the start.
  silent.greeting.clear();
  CddbTestServer server(silent);
  // Each side ends the exchange the other would end a minute later; whichever did it
  // is told apart by what the client says (a time-out is an error, an abort is not).
  constexpr int kMinute = 60000;
  {
    // The 300 ms time-out ends the wait. The timer is tied to the client, so it is dropped with
    // run at the end of this block and the minute-later Abort never runs.
    Lookup run(server, 300);
    QTimer::singleShot(kMinute, &run.client, [&] { run.client.Abort(); });
    EXPECT_FALSE(run.client.Query(threeTracks()));
    EXPECT_FALSE(run.client.Aborted()) << "the time-out did not end the silence";
    ASSERT_EQ(run.errors.size(), 1);
    EXPECT_TRUE(run.errors[0].contains("in time"));
  }
  {
    // The roles swap: the time-out is a minute off and Abort comes after 100 ms, which the client
    // reports as aborted, with no error.
    Lookup run(server, kMinute);
    QTimer::singleShot(100, &run.client, [&] { run.client.Abort(); });
    EXPECT_FALSE(run.client.Query(threeTracks()));
    EXPECT_TRUE(run.client.Aborted());
    EXPECT_TRUE(run.errors.isEmpty()) << "the abort did not end the silence";
  }
}

TEST(CddbClient, AbortFromAStateHandlerEndsTheExchange) {
  CddbTestServer server(cddbScenario({{"cddb query ", "200 rock 1e025a03 x\r\n"}, {"cddb read", kEntry}}));
  Lookup run(server);
  // Replaces the recording handler, so Abort is called from inside the client's own callback once
  // the state text starts with "Reading".
  run.client.OnState = [&](const QString& s) {
    if (s.startsWith("Reading")) run.client.Abort();
  };
  EXPECT_FALSE(run.client.Query(threeTracks()));
  EXPECT_TRUE(run.errors.isEmpty());
  EXPECT_FALSE(run.client.HasTitles());
}

TEST(CddbClient, SiteListKeepsEachSitesPort) {
  // Of the four sites, the http line and the one on port 99999 are left out, leaving the two cddbp
  // sites on valid ports.
  const QByteArray sites =
      "210 OK, site information follows (until terminating `.')\r\n"
      "cddb.example.org cddbp 8880 - N000.00 W000.00 Random site, Somewhere\r\n"
      "cddb.example.org http 80 /~cddb/cddb.cgi N000.00 W000.00 Random site, Somewhere\r\n"
      "mirror.example.net cddbp 888 - N040.00 W074.00 New York, USA\r\n"
      "bad.example cddbp 99999 - N0 W0 Nowhere\r\n.\r\n";
  CddbTestServer server(cddbScenario({{"sites", sites}}));
  Lookup run(server);
  ASSERT_TRUE(run.client.QuerySites()) << run.errors.join('\n').toStdString();
  ASSERT_EQ(run.client.Sites.size(), 2u);
  // A site on a port other than 888 keeps it in its address as host:port; the one on 888 shows its
  // host alone.
  EXPECT_EQ(run.client.Sites[0].address(), "cddb.example.org:8880");
  EXPECT_EQ(run.client.Sites[0].location, "Random site, Somewhere");
  EXPECT_EQ(run.client.Sites[1].address(), "mirror.example.net");
}

TEST(CddbClient, ASiteOnAnotherPortIsReached) {
  // The test server never listens on 888: every test here reaches it by "host:port".
  CddbTestServer server(cddbScenario({{"cddb query ", "202 No match\r\n"}}));
  // If the server happened to be on 888, the test would prove nothing.
  ASSERT_NE(server.port(), 888);
  Lookup run(server);
  run.client.Server = server.address();
  // The port in the server text wins over Port: the one connection counted reaches the test
  // server, not 888.
  run.client.Port = 888;
  EXPECT_FALSE(run.client.Query(threeTracks()));
  EXPECT_EQ(server.connections(), 1);
}

}  // namespace
