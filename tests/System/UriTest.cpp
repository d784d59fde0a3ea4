#include "System/Uri.h"

#include "support/Process.h"
#include "support/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace System {
namespace {

using TestSupport::Text;

// The seven parts of an address, as this class names them: scheme, user info, host,
// port, path, query and fragment.
std::string Parts(const Uri& uri) {
    return Text(uri.Scheme()) + "|" + Text(uri.UserInfo()) + "|" + Text(uri.Host()) + "|" +
           std::to_string(uri.Port()) + "|" + Text(uri.AbsolutePath()) + "|" + Text(uri.Query()) +
           "|" + Text(uri.Fragment());
}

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
    // python's urlsplit, with the user info and host as written (the host is not
    // lower-cased), the query and fragment with their marks, and "/" for an empty path.
    const auto expected = TestSupport::PythonLines(R"(
import sys
from urllib.parse import urlsplit
for line in sys.stdin.read().split('\n')[:-1]:
    r = urlsplit(line)
    user, _, hostport = r.netloc.rpartition('@')
    host = hostport.rsplit(':', 1)[0] if r.port is not None or hostport.endswith(':') else hostport
    print(r.scheme, user, host, r.port or 0, r.path or '/',
          '?' + r.query if r.query else '', '#' + r.fragment if r.fragment else '', sep='|')
)",
                                                   addresses);
    ASSERT_EQ(expected.size(), addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(Parts(Uri(addresses[i].c_str())), expected[i]) << addresses[i];
    }
}

TEST(Uri, OddTextsSplitAsTheScanDecides) {
    const struct {
        const char* text;
        const char* parts;
    } cases[] = {
        {"x://h:/p", "x||h|0|/p||"},
        {"x:///p", "x|||0|/p||"},
        {"X://H/p", "x||H|0|/p||"},
        {"x://h:abc/p", "x||h|0|/p||"},
        {"no/scheme/here", "|||0|/no/scheme/here||"},
        {"mailto:someone@example.com", "mailto|||0|/someone@example.com||"},
        {"x:/local?q", "x|||0|/local|?q|"},
        {"x://", "x|||0|/||"},
        {"", "|||0|/||"},
        // An authority without a path keeps its host and port; otherwise a request to
        // such an address would connect to no host at all.
        {"x://host:82", "x||host|82|/||"},
        {"x://user@host", "x|user|host|0|/||"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parts(Uri(c.text)), c.parts) << c.text;
    }
    // Create forgets the previous address.
    Uri uri("x://u@h:81/p?q#f");
    uri.Create("y:/z");
    EXPECT_EQ(Parts(uri), "y|||0|/z||");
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
    EXPECT_EQ(Uri(base, Uri("?a=1")).Query(), String("?a=1"));
    EXPECT_TRUE(login == Uri("x://h/api/Login"));
    EXPECT_TRUE(login != base);
    Uri copy;
    copy = login;
    EXPECT_EQ(Parts(copy), Parts(login));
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
    const String all = TestSupport::Bytes(every);
    EXPECT_EQ(Text(Uri::EscapeDataString(all)), oracle.output);
    EXPECT_EQ(Uri::UnescapeDataString(Uri::EscapeDataString(all)), all);
}

TEST(Uri, UnescapingAgreesWithPythonsUnquote) {
    const std::vector<std::string> texts = {"%41%42c", "100%",      "%4",   "%zz%2",
                                            "a+b",     "%e2%82%AC", "%%41", ""};
    const auto expected = TestSupport::PythonLines(
        "import sys\n"
        "from urllib.parse import unquote_to_bytes\n"
        "for line in sys.stdin.buffer.read().split(b'\\n')[:-1]:\n"
        "    sys.stdout.buffer.write(unquote_to_bytes(line) + b'\\n')\n",
        texts);
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(Text(Uri::UnescapeDataString(texts[i].c_str())), expected[i]) << texts[i];
    }
}

}  // namespace
}  // namespace System
