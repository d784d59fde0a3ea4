#include "System/Uri.h"

#include "support/Process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using System::String;
using System::Uri;

std::string Text(const String& s) {
    return std::string(s.CStr(), s.Length());
}

// The texts one per line, as the oracle scripts read them.
std::string Lines(const std::vector<std::string>& texts) {
    std::string lines;
    for (const auto& text : texts) {
        lines += text + "\n";
    }
    return lines;
}

// The seven parts of an address, as this class names them, one per line.
std::string Parts(const Uri& uri) {
    return Text(uri.Scheme()) + "\n" + Text(uri.UserInfo()) + "\n" + Text(uri.Host()) + "\n" +
           std::to_string(uri.Port()) + "\n" + Text(uri.AbsolutePath()) + "\n" + Text(uri.Query()) +
           "\n" + Text(uri.Fragment()) + "\n";
}

// The same parts from python's urlsplit: the user info and host as written (the
// host is not lower-cased), the query and fragment with their marks, and "/" for an
// empty path.
const char* const UrlsplitScript = R"(
import sys
from urllib.parse import urlsplit
for line in sys.stdin.read().split('\n')[:-1]:
    r = urlsplit(line)
    user, _, hostport = r.netloc.rpartition('@')
    host = hostport.rsplit(':', 1)[0] if r.port is not None or hostport.endswith(':') else hostport
    print(r.scheme, user, host, r.port or 0, r.path or '/',
          '?' + r.query if r.query else '', '#' + r.fragment if r.fragment else '', sep='\n')
)";

TEST(Uri, WellFormedAddressesSplitAsUrlsplitSplitsThem) {
    const std::vector<std::string> addresses = {
        "http://example.com/",
        "http://example.com/index.html",
        "https://switchboard.example.org:8443/api/Login",
        "http://127.0.0.1:8080/RoomUpdate?id=5&flags=3",
        "HTTP://Example.COM/Path/To?Q=1",
        "ftp://files.example.com/pub/file.txt",
        "https://h/a/b/c?q#f",
        "http://h/p#only-a-fragment",
        "http://h/p?a=1#f?x",
        "http://h/p?a#b#c",
        "http://h/p?q=a/b:c",
        "http://h:0/p",
        "http://user@host/p",
        "http://user:secret@host:81/p?x=1&y=2#frag",
        "http://a@b@host/p",
        "file:///etc/hosts",
        "http://h/a%20b",
        "http://host",
        "http://host:82",
        "http://host?q=1",
        "http://host:83#f",
    };
    std::string ours;
    for (const auto& address : addresses) {
        ours += Parts(Uri(address.c_str()));
    }
    const auto oracle = TestSupport::RunPython(UrlsplitScript, Lines(addresses));
    ASSERT_EQ(oracle.exitCode, 0);
    std::istringstream expected(oracle.output);
    std::istringstream actual(ours);
    for (const auto& address : addresses) {
        for (const char* part :
             {"scheme", "user info", "host", "port", "path", "query", "fragment"}) {
            std::string want;
            std::string got;
            std::getline(expected, want);
            std::getline(actual, got);
            EXPECT_EQ(got, want) << address << ": " << part;
        }
    }
}

TEST(Uri, OddTextsSplitAsTheScanDecides) {
    Uri uri("x://h:/p");
    EXPECT_EQ(uri.Host(), String("h"));
    EXPECT_EQ(uri.Port(), 0);
    EXPECT_EQ(uri.AbsolutePath(), String("/p"));

    uri.Create("x:///p");
    EXPECT_EQ(uri.Host(), String(""));
    EXPECT_EQ(uri.AbsolutePath(), String("/p"));

    uri.Create("X://H/p");
    EXPECT_EQ(uri.Scheme(), String("x"));
    EXPECT_EQ(uri.Host(), String("H"));

    uri.Create("x://h:abc/p");
    EXPECT_EQ(uri.Port(), 0);

    uri.Create("no/scheme/here");
    EXPECT_EQ(uri.Scheme(), String(""));
    EXPECT_EQ(uri.Host(), String(""));
    EXPECT_EQ(uri.AbsolutePath(), String("/no/scheme/here"));

    uri.Create("mailto:someone@example.com");
    EXPECT_EQ(uri.Scheme(), String("mailto"));
    EXPECT_EQ(uri.AbsolutePath(), String("/someone@example.com"));

    uri.Create("x:/local?q");
    EXPECT_EQ(uri.AbsolutePath(), String("/local"));
    EXPECT_EQ(uri.Query(), String("?q"));

    uri.Create("x://");
    EXPECT_EQ(uri.Host(), String(""));
    EXPECT_EQ(uri.AbsolutePath(), String("/"));

    uri.Create("");
    EXPECT_EQ(uri.AbsolutePath(), String("/"));
}

TEST(Uri, AnAuthorityWithoutAPathKeepsItsHostAndPort) {
    // Otherwise a request to such an address would connect to no host at all.
    const Uri uri("x://host:82");
    EXPECT_EQ(uri.Host(), String("host"));
    EXPECT_EQ(uri.Port(), 82);
    EXPECT_EQ(uri.AbsolutePath(), String("/"));
    EXPECT_EQ(Uri("x://user@host").Host(), String("host"));
    EXPECT_EQ(Uri("x://user@host").UserInfo(), String("user"));
}

TEST(Uri, CreateForgetsThePreviousAddress) {
    Uri uri("x://u@h:81/p?q#f");
    uri.Create("y:/z");
    EXPECT_EQ(Parts(uri), "y\n\n\n0\n/z\n\n\n");
    EXPECT_EQ(uri.OriginalString(), String("y:/z"));
}

TEST(Uri, FragmentsDecideTheAbsoluteForms) {
    const Uri withFragment("x://h/p#y");
    EXPECT_EQ(withFragment.AbsoluteUri(), String("x://h/p"));
    EXPECT_FALSE(withFragment.IsAbsoluteUri());
    const Uri without("x://h/p");
    EXPECT_EQ(without.AbsoluteUri(), String("x://h/p"));
    EXPECT_TRUE(without.IsAbsoluteUri());
    EXPECT_EQ(without.DnsSafeHost(), String("h"));
}

TEST(Uri, CombiningConcatenatesTheTexts) {
    const Uri base("x://h/api");
    const Uri login(base, String("/Login"));
    EXPECT_EQ(login.OriginalString(), String("x://h/api/Login"));
    EXPECT_EQ(login.AbsolutePath(), String("/api/Login"));
    const Uri joined(base, Uri("?a=1"));
    EXPECT_EQ(joined.Query(), String("?a=1"));

    EXPECT_TRUE(login == Uri("x://h/api/Login"));
    EXPECT_TRUE(login != base);
    Uri copy;
    copy = login;
    EXPECT_EQ(Parts(copy), Parts(login));
}

TEST(Uri, SchemeNames) {
    EXPECT_EQ(Uri::SchemeFile(), String("file"));
    EXPECT_EQ(Uri::SchemeFtp(), String("ftp"));
    EXPECT_EQ(Uri::SchemeHttp(), String("http"));
    EXPECT_EQ(Uri::SchemeHttps(), String("https"));
    EXPECT_EQ(Uri::SchemeMailto(), String("mailto"));
    EXPECT_EQ(Uri("HTTPS://h/").Scheme(), Uri::SchemeHttps());
}

TEST(Uri, EscapingAgreesWithPythonsQuote) {
    std::string every;
    for (int c = 0; c < 256; ++c) {
        every += static_cast<char>(c);
    }
    const auto oracle = TestSupport::RunPython(
        "import sys\n"
        "from urllib.parse import quote\n"
        "sys.stdout.write(quote(sys.stdin.buffer.read(), safe=''))\n",
        every);
    ASSERT_EQ(oracle.exitCode, 0);
    const String all(every.data(), static_cast<uint32_t>(every.size()));
    EXPECT_EQ(Text(Uri::EscapeDataString(all)), oracle.output);
    EXPECT_EQ(Uri::EscapeDataString("a&b=c d+e%"), String("a%26b%3Dc%20d%2Be%25"));
    EXPECT_EQ(Uri::UnescapeDataString(Uri::EscapeDataString(all)), all);
}

TEST(Uri, UnescapingAgreesWithPythonsUnquote) {
    const std::vector<std::string> texts = {"%41%42c", "100%",      "%4",   "%zz%2",
                                            "a+b",     "%e2%82%AC", "%%41", ""};
    const auto oracle = TestSupport::RunPython(
        "import sys\n"
        "from urllib.parse import unquote_to_bytes\n"
        "for line in sys.stdin.buffer.read().split(b'\\n')[:-1]:\n"
        "    sys.stdout.buffer.write(unquote_to_bytes(line) + b'\\n')\n",
        Lines(texts));
    ASSERT_EQ(oracle.exitCode, 0);
    std::istringstream expected(oracle.output);
    for (const auto& text : texts) {
        std::string want;
        std::getline(expected, want);
        EXPECT_EQ(Text(Uri::UnescapeDataString(text.c_str())), want) << text;
    }
}

}  // namespace
