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
        "https://switchboard.example.org:8443/api/Login",
        "http://127.0.0.1:8080/RoomUpdate?id=5&flags=3",
        "HTTP://Example.COM/Path/To?Q=1",
        "http://h/p#only-a-fragment",
        "http://h/p?a#b#c",
        "http://h/p?q=a/b:c",
        "http://h:0/p",
        "http://user:secret@host:81/p?x=1&y=2#frag",
        "http://a@b@host/p",
        "file:///etc/hosts",
        "http://h/a%20b",
        "http://host",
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

}  // namespace
}  // namespace System
