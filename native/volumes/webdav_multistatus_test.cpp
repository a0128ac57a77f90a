/*
 * These tests feed hand-written XML strings to read_multistatus and check either the fields it
 * returns or the start of its error text. Two helpers build the plain answers, while rows about
 * prefixes, namespaces or DTDs spell out their whole document because the root element itself is
 * under test. Tests that read a list check the result for success and its length before they index
 * into it. Apart from one small file in a temporary folder, the inputs live in memory and no
 * server is started.
 */
#include "volumes/webdav_multistatus.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../../tests/support/temp_folder.h"

namespace tandemix::volumes {
namespace {

// The root binds the prefix D to the DAV: namespace, so fragments passed in may use D: without
// declaring it. An empty argument gives a valid answer with no responses, and a fragment with an
// unclosed element makes the whole document ill-formed, which the error test relies on.
std::string multistatus(const std::string& responses) {
  return R"(<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">)" + responses +
         "</D:multistatus>";
}

// The three arguments go into the markup without escaping, so they must already be valid XML text.
// The empty resourcetype describes a resource that is not a collection.
std::string file_response(const std::string& href, const std::string& size, const std::string& modified) {
  return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:resourcetype/>" +
         "<D:getcontentlength>" + size + "</D:getcontentlength><D:getlastmodified>" + modified +
         "</D:getlastmodified></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

// Names that hold a property's name are names, not properties.
TEST(WebDavMultistatus, FileNamesThatSpellPropertyNamesKeepTheirSizeAndTime) {
  // Sizes and dates differ between the first two responses, so a value picked up from a neighbour
  // would show. The two dates lie 9 days, 3 hours, 55 minutes and 49 seconds apart, which is the
  // 791749 seconds between 784903526 and 784111777.
  const auto read = read_multistatus(multistatus(
      file_response("/dav/getcontentlength-notes.txt", "11", "Tue, 15 Nov 1994 12:45:26 GMT") +
      file_response("/dav/notes-getlastmodified.txt", "22", "Sun, 06 Nov 1994 08:49:37 GMT") +
      file_response("/dav/creationdate-resourcetype-collection-href.txt", "33", "Sun, 06 Nov 1994 08:49:37 GMT")));
  ASSERT_TRUE(read.ok()) << read.error().text();
  const auto& responses = read.value();
  ASSERT_EQ(responses.size(), 3u);
  EXPECT_EQ(responses[0].href, "/dav/getcontentlength-notes.txt");
  EXPECT_EQ(responses[0].size, 11u);
  EXPECT_EQ(responses[0].modified, 784903526);
  EXPECT_EQ(responses[1].href, "/dav/notes-getlastmodified.txt");
  EXPECT_EQ(responses[1].size, 22u);
  EXPECT_EQ(responses[1].modified, 784111777);
  EXPECT_FALSE(responses[2].is_collection);
  EXPECT_EQ(responses[2].size, 33u);
  // file_response writes no creationdate element, so the word in this href is the only place a
  // time could wrongly come from.
  EXPECT_EQ(responses[2].created, std::nullopt);
}

// Answers as servers may write them: what counts is the DAV: namespace, not how it is spelt.
TEST(WebDavMultistatus, OddButValidAnswersReadTheSame) {
  // The first four members are given in every row; collection may be left out and is then false.
  struct Case {
    const char* what;
    std::string body;
    std::string href;
    std::optional<uint64_t> size;
    bool collection = false;
  };
  // Some rows check how a value is put together: " 42 " is trimmed to 42, the text on both sides
  // of a processing instruction joins to 12, and the byte FF becomes EF BF BD, the UTF-8 form of
  // U+FFFD. In the row for /e the foreign length 9 comes first yet 3 must be read, and the foreign
  // collection element must not turn the resource into a folder.
  const Case cases[] = {
      {"another prefix for the properties",
       R"(<D:multistatus xmlns:D="DAV:" xmlns:lp1="DAV:"><D:response><D:href>/a</D:href><D:propstat><D:prop>)"
       R"(<lp1:getcontentlength> 42 </lp1:getcontentlength></D:prop></D:propstat></D:response></D:multistatus>)",
       "/a", 42},
      {"the default namespace",
       R"(<multistatus xmlns="DAV:"><response><href>/b</href><propstat><prop><getcontentlength>7</getcontentlength>)"
       R"(</prop></propstat></response></multistatus>)",
       "/b", 7},
      {"an unusual prefix declared on the response",
       R"(<ns0:multistatus xmlns:ns0="DAV:"><Z:response xmlns:Z="DAV:"><Z:href>/c</Z:href><Z:propstat><Z:prop>)"
       R"(<Z:resourcetype><Z:collection/></Z:resourcetype></Z:prop></Z:propstat></Z:response></ns0:multistatus>)",
       "/c", std::nullopt, true},
      {"a capitalised property name",
       R"(<d:multistatus xmlns:d="DAV:"><d:response><d:href>/d</d:href><d:GetContentLength>5</d:GetContentLength>)"
       R"(</d:response></d:multistatus>)",
       "/d", 5},
      {"a property of the same name in another namespace comes first",
       R"(<D:multistatus xmlns:D="DAV:" xmlns:x="urn:other"><D:response><D:href>/e</D:href>)"
       R"(<x:getcontentlength>9</x:getcontentlength><D:getcontentlength>3</D:getcontentlength>)"
       R"(<x:collection/></D:response></D:multistatus>)",
       "/e", 3},
      {"an href in CDATA",
       R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href><![CDATA[/f&g <h>.txt]]></D:href>)"
       R"(</D:response></D:multistatus>)",
       "/f&g <h>.txt", std::nullopt},
      {"references in the href",
       R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/Tom%20&amp;%20Jerry&lt;&gt;&quot;&apos;)"
       R"(&#228;&#xE4;&#x1F600;</D:href></D:response></D:multistatus>)",
       "/Tom%20&%20Jerry<>\"'\xC3\xA4\xC3\xA4\xF0\x9F\x98\x80", std::nullopt},
      {"an empty length and white space around the href",
       R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>
         /i </D:href><D:getcontentlength/></D:response></D:multistatus>)",
       "/i", std::nullopt},
      {"a byte that is not UTF-8, whatever the declaration says",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><D:multistatus xmlns:D=\"DAV:\"><D:response>"
       "<D:href>/k\xFF</D:href></D:response></D:multistatus>",
       "/k\xEF\xBF\xBD", std::nullopt},
      {"a comment and a processing instruction inside values",
       R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/j<!-- note --></D:href><D:getcontentlength>1<?pi x?>2)"
       R"(</D:getcontentlength></D:response></D:multistatus>)",
       "/j", 12},
  };
  for (const Case& c : cases) {
    const auto read = read_multistatus(c.body);
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.error().text();
    // This has to stop the test on a mismatch, because front() on an empty vector is undefined.
    ASSERT_EQ(read.value().size(), 1u) << c.what;
    const PropfindResponse& r = read.value().front();
    EXPECT_EQ(r.href, c.href) << c.what;
    EXPECT_EQ(r.size, c.size) << c.what;
    EXPECT_EQ(r.is_collection, c.collection) << c.what;
  }
}

TEST(WebDavMultistatus, InvalidAnswersAreClearErrors) {
  // The expected text ends just before the line number, so the rows do not depend on where the
  // parser notices the fault.
  const std::string not_xml = "WebDAV-Server hat kein gültiges XML gesendet (Zeile ";
  // The rows fall into two kinds. Those expecting not_xml break a rule of XML or of its
  // namespaces: a missing end tag, an undeclared prefix or entity, a control character that XML
  // 1.0 forbids, or a second root element. The last two are well-formed, but their root is not a
  // multistatus in the DAV: namespace, so they must get the other message.
  const std::pair<std::string, std::string> cases[] = {
      {"", not_xml},
      {"<html><body>Gateway Timeout", not_xml},
      {multistatus("<D:response><D:href>/unclosed.txt</D:href>"), not_xml},
      {R"(<D:multistatus xmlns:D="DAV:"><d:response/></D:multistatus>)", not_xml},  // undeclared prefix
      {multistatus("<D:response><D:href>&nbsp;</D:href></D:response>"), not_xml},  // undeclared entity
      {multistatus("<D:response><D:href>/a\x01</D:href></D:response>"), not_xml},
      {multistatus("") + "<D:multistatus xmlns:D=\"DAV:\"/>", not_xml},
      {R"(<multistatus><response><href>/k</href></response></multistatus>)",
       "WebDAV-Server hat keine Multistatus-Antwort gesendet"},  // no namespace
      {R"(<D:prop xmlns:D="DAV:"/>)", "WebDAV-Server hat keine Multistatus-Antwort gesendet"},
  };
  for (const auto& [body, text] : cases) {
    const auto read = read_multistatus(body);
    ASSERT_FALSE(read.ok()) << body;
    // rfind with position 0 can match only at the very start, so this is a prefix test: it gives 0
    // on a match and npos otherwise.
    EXPECT_EQ(read.error().text().rfind(text, 0), 0u) << body << " -> " << read.error().text();
  }
}

// Entities are never substituted: no file is read, no entity is expanded.
TEST(WebDavMultistatus, EntitiesAreNeitherLoadedNorExpanded) {
  test_support::TempFolder folder;
  const std::string secret = folder / "secret.txt";
  // The stream is a temporary that closes at the end of this statement, so the content is on disk
  // before the parser runs. An empty result therefore cannot be explained by an empty file.
  std::ofstream(secret) << "the-secret";
  const std::string external = R"(<?xml version="1.0"?><!DOCTYPE D:multistatus [<!ENTITY x SYSTEM "file://)" +
                               secret + R"(">]><D:multistatus xmlns:D="DAV:"><D:response><D:href>/&x;</D:href>)"
                               R"(</D:response></D:multistatus>)";
  const auto read = read_multistatus(external);
  ASSERT_TRUE(read.ok()) << read.error().text();
  ASSERT_EQ(read.value().size(), 1u);
  // The href was written as "/&x;", so the reference adds nothing and only the slash remains.
  EXPECT_EQ(read.value().front().href, "/");
  // Here a0 is ten characters and each later entity names the one before it ten times, so a1 would
  // be 100 characters and a9 would be ten thousand million. Only the definitions are long enough
  // to matter in memory as long as nothing is expanded.
  std::string bomb = R"(<?xml version="1.0"?><!DOCTYPE D:multistatus [<!ENTITY a0 "xxxxxxxxxx">)";
  for (int i = 1; i < 10; ++i) {
    const std::string prev = "&a" + std::to_string(i - 1) + ";";
    bomb += "<!ENTITY a" + std::to_string(i) + " \"" + prev + prev + prev + prev + prev + prev + prev + prev + prev +
            prev + "\">";
  }
  bomb += R"(]><D:multistatus xmlns:D="DAV:"><D:response><D:href>/&a9;</D:href></D:response></D:multistatus>)";
  // The parser may refuse the nesting outright; read or refused, nothing is expanded.
  const auto exploded = read_multistatus(bomb);
  if (exploded.ok()) {
    ASSERT_EQ(exploded.value().size(), 1u);
    EXPECT_EQ(exploded.value().front().href, "/");
  } else {
    EXPECT_TRUE(exploded.error().text().starts_with("WebDAV-Server hat kein gültiges XML gesendet")) << exploded.error().text();
  }
  // A DTD named by address is not fetched.
  const auto named = read_multistatus(R"(<?xml version="1.0"?><!DOCTYPE D:multistatus SYSTEM )"
                                      R"("http://127.0.0.1:1/x.dtd"><D:multistatus xmlns:D="DAV:"/>)");
  // The unread DTD must not turn into an error, and a root without responses is a valid answer
  // that gives an empty list.
  ASSERT_TRUE(named.ok()) << named.error().text();
  EXPECT_TRUE(named.value().empty());
}

}  // namespace
}  // namespace tandemix::volumes
