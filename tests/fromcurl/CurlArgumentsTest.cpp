// curl's options as readCurlArguments reads them: how each puts its value into the request,
// the data's forms and how its pieces join (as curl 7.88 sends them), the notes on what
// changes no byte, and the options it refuses, word for word.

#include "fromcurl/CurlArguments.h"

#include "ExpectThrowMessage.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace telvoro::fromcurl {
namespace {

using Args = std::vector<std::string>;

std::string joined(const Args& args) {
    std::string text;
    for (const std::string& arg : args) {
        text.append(text.empty() ? "" : " ").append(arg);
    }
    return text;
}

TEST(CurlArguments, DataTakesEachFormAndJoinsAsCurlDoes) {
    const testing::TempDirectory files;
    const std::string lines = files.write("lines.txt", "a=1\r\nb=2\n").string();
    const std::string spaced = files.write("spaced.txt", "fi le\n").string();
    const struct {
        Args args;
        std::string data;
    } cases[] = {
        {{"-d", "name=daniel", "-d", "skill=lousy"}, "name=daniel&skill=lousy"},
        // -d's file without its CR and LF, --data-binary's as it is, --data-raw's no file
        {{"-d@" + lines}, "a=1b=2"},
        {{"--data-binary", "@" + lines}, "a=1\r\nb=2\n"},
        {{"--data-raw", "@" + lines}, "@" + lines},
        {{"--data-urlencode", "text=Hello world & more/\xC3\xA9~"},
         "text=Hello+world+%26+more%2F%C3%A9~"},
        {{"--data-urlencode", "=x y", "--data-urlencode", "plain z"}, "x+y&plain+z"},
        {{"--data-urlencode", "x=a@b", "--data-urlencode", "a-._~*'()!/?:+,;"},
         "x=a%40b&a-._~%2A%27%28%29%21%2F%3F%3A%2B%2C%3B"},
        {{"--data-urlencode", "n@" + spaced, "--data-urlencode", "@" + spaced},
         "n=fi+le%0A&fi+le%0A"},
        // --json joins a piece to what came before without "&", -d with one
        {{"--json", "{\"a\":1}", "--json", "{\"b\":2}"}, "{\"a\":1}{\"b\":2}"},
        {{"-d", "a=1", "--json", "b"}, "a=1b"},
        {{"--json", "a", "-d", "b"}, "a&b"},
        {{"-d", "", "-d", "b"}, "&b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        Args args = c.args;
        args.push_back("https://h/");
        EXPECT_EQ(readCurlArguments(args).joinedData(), c.data);
    }
}

TEST(CurlArguments, OptionsRunTogetherAndTheLastOfOneCounts) {
    const CurlArguments request = readCurlArguments(
        Args{"-sSXPOST", "-HX-A: 1",         "--header", "X-B: 2",     "-uu:p",  "-A",  "agent",
             "-e",       "http://ref/;auto", "--url",    "https://h/", "-X",     "PUT", "-G",
             "--cacert", "ca.pem",           "-m",       "10",         "--user", "v:q"});
    EXPECT_EQ(request.url, "https://h/");
    EXPECT_EQ(request.method, "PUT");
    EXPECT_TRUE(request.get);
    EXPECT_EQ(request.headers, (std::vector<std::string>{"X-A: 1", "X-B: 2"}));
    EXPECT_EQ(request.user, "v:q");
    EXPECT_EQ(request.userAgent, "agent");
    // ";auto" asks for a Referer on redirects, which Telvoro never follows
    EXPECT_EQ(request.referer, "http://ref/");
    EXPECT_EQ(request.cacert, "ca.pem");
    EXPECT_EQ(request.maxTime, "10");
}

TEST(CurlArguments, OptionsThatChangeNoByteAreSaidSo) {
    const CurlArguments request =
        readCurlArguments(Args{"-sS", "-v", "--include", "-o", "out.json", "-g", "-L", "--http1.1",
                               "-s", "https://h/{x}"});
    EXPECT_TRUE(request.globOff);
    EXPECT_EQ(request.url, "https://h/{x}");
    EXPECT_EQ(request.notes,
              (std::vector<std::string>{
                  "left out, since they change no byte of the request: -s, -S, -v, --include, "
                  "-o, -g",
                  "-L: Telvoro follows no redirect",
                  "--http1.1: Telvoro speaks HTTP/1.0 to every gate"}));
}

TEST(CurlArguments, RefusesWhatNoGateSends) {
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"-k", "https://h/"},
         "Telvoro always verifies certificates; give cafile= for a private CA"},
        {{"-sk", "https://h/"},
         "Telvoro always verifies certificates; give cafile= for a private CA"},
        {{"https://h/", "--insecure"},
         "Telvoro always verifies certificates; give cafile= for a private CA"},
        {{"-F", "text=hi", "https://h/"}, "-F sends a multipart form, which no gate sends"},
        {{"--form-string", "a=b", "https://h/"},
         "--form-string sends a multipart form, which no gate sends"},
        {{"--compressed", "https://h/"},
         "curl's option --compressed is not one that from-curl can carry over into a gate"},
        {{"-sZ", "https://h/"},
         "curl's option -Z is not one that from-curl can carry over into a gate"},
        {{"--data=x", "https://h/"},
         "curl's option --data=x is not one that from-curl can carry over into a gate"},
        {{"https://h/", "-H"}, "curl's option -H needs a value"},
        {{"https://a/", "https://b/"}, "the example names two URLs; a gate sends one request"},
        {{"-d", "x"}, "the example names no URL"},
        {{"-d", "@-", "https://h/"},
         "-d @- reads standard input: put the data itself in the example"},
        {{"--data-binary", "@/nonexistent/body", "https://h/"},
         "--data-binary: can't read /nonexistent/body: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        EXPECT_THROW_MSG((void)readCurlArguments(c.args), c.error);
    }
}

} // namespace
} // namespace telvoro::fromcurl
