// The language server's pieces that do not need a checked program: framing, positions in
// UTF-16, URIs and the matching of half-typed Hangul.
#include <gtest/gtest.h>

#include <string>

#include "lsp/analysis.h"
#include "lsp/documents.h"
#include "lsp/framing.h"
#include "lsp/jamo.h"
#include "lsp/text_positions.h"

namespace sop::lsp {
namespace {

TEST(Jamo, TypedLettersArePrefixesOfTheCandidate) {
  struct Case {
    const char* candidate;
    const char* typed;
    bool matches;
  };
  // Letters are compared in typing order, and a final consonant may still move on to the next
  // syllable: 더학 fits 더하기 because its ㄱ can begin 기, but not 더하다, where ㄷ follows. Half of a
  // compound letter also counts as a prefix: ㅗ of ㅘ in 고 / 과일, ㄹ of ㄺ in 달 / 닭고기, ㅂ of ㅄ in 갑 / 값.
  const Case cases[] = {
      {"더하기", "더ㅎ", true}, {"더하기", "더학", true}, {"더하다", "더학", false},
      {"더하기", "", true},     {"더하기", "ㄷ", true},   {"더하기", "더하기다", false},
      {"과일", "고", true},     {"과일", "ㄱㅘ", true},   {"닭고기", "달", true},
      {"닭고기", "닭ㄱ", true}, {"값", "갑", true},       {"점_옮기기", "점_올", true},
      {"list", "li", true},     {"list", "lx", false},    {"x", "ㅎ", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchesTyped(c.candidate, c.typed), c.matches) << c.candidate << " / " << c.typed;
}

TEST(Positions, ColumnsCountCharactersHereAndUtf16UnitsInTheProtocol) {
  std::string line = "a한😀b";  // 1 + 1 + 2 + 1 units
  struct Case {
    int64_t column, utf16;
  };
  // Columns start at 1 and UTF-16 offsets at 0. The emoji takes offsets 2 and 3, so b in column 4
  // has offset 4; column 5 is the place just after the last character. Each pair is checked in
  // both directions.
  for (Case c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 4}, Case{5, 5}}) {
    EXPECT_EQ(utf16Column(line, c.column), c.utf16) << c.column;
    EXPECT_EQ(characterColumn(line, c.utf16), c.column) << c.utf16;
  }
  EXPECT_EQ(characterColumn(line, 3), 3);   // inside the emoji's pair: the emoji
  EXPECT_EQ(characterColumn(line, 99), 5);  // past the end: the end
  // Lines count from 1 and come back without their \n or \r\n; a number past the last line gives
  // an empty text.
  EXPECT_EQ(lineOf("a\r\nb\n", 1), "a");
  EXPECT_EQ(lineOf("a\r\nb\n", 2), "b");
  EXPECT_EQ(lineOf("a\r\nb\n", 4), "");
}

TEST(Uris, FileUrisDecodeToPathsAndBack) {
  // The escapes are the UTF-8 bytes of 한 and a space. A localhost host is dropped, and a URI with
  // another scheme has no path.
  EXPECT_EQ(uriToPath("file:///tmp/%ED%95%9C%20a.sop"),
            std::optional<std::string>("/tmp/한 a.sop"));
  EXPECT_EQ(uriToPath("file://localhost/tmp/a.sop"), std::optional<std::string>("/tmp/a.sop"));
  EXPECT_EQ(uriToPath("untitled:Untitled-1"), std::nullopt);
  EXPECT_EQ(pathToUri("/tmp/한 a.sop"), "file:///tmp/%ED%95%9C%20a.sop");
  // A drive path gets a slash in front, its backslashes become slashes and its colon is escaped.
  EXPECT_EQ(pathToUri("c:\\x\\a.sop"), "file:///c%3A/x/a.sop");
}

// Feeds a fixed text to a FrameReader a few bytes at a time.
std::string feed;
// The text and the read position are globals shared with readFeed, so a test has to set feed and
// put feedAt back to 0 before it reads.
size_t feedAt = 0;
size_t readFeed(char* data, size_t size) {
  // At most three bytes per call, so headers, blank lines and longer bodies arrive split over
  // several reads. Once the text is used up the result is 0, which stands for the end of input.
  size_t n = std::min<size_t>({size, 3, feed.size() - feedAt});
  feed.copy(data, n, feedAt);
  feedAt += n;
  return n;
}

TEST(Framing, MessagesMalformedHeadersAndTheEnd) {
  feed =
      "Content-Length: 2\r\n\r\n{}"
      "content-length:3\r\nContent-Type: x\r\n\r\n[1]"
      "Content-Length: x\r\n\r\n"
      "no colon\r\n\r\n"
      "Content-Length: 99999999999\r\n\r\n"
      "Content-Length: 5\r\n\r\nab";
  feedAt = 0;
  FrameReader reader(readFeed);
  Frame f = reader.next();
  EXPECT_EQ(f.status, FrameStatus::Message);
  EXPECT_EQ(f.body, "{}");
  f = reader.next();
  EXPECT_EQ(f.status, FrameStatus::Message);
  EXPECT_EQ(f.body, "[1]");
  // A bad header block costs only itself: reading goes on after its blank line, so the second
  // problem is reported separately from the first.
  for (const char* problem : {"Content-Length is not a number", "header line without ':'"}) {
    f = reader.next();
    EXPECT_EQ(f.status, FrameStatus::Malformed);
    EXPECT_EQ(f.problem, problem);
  }
  // A length past the limit: its bytes would be skipped, but the input ends first.
  EXPECT_EQ(reader.next().status, FrameStatus::End);
}

TEST(Problems, ErrorTextsBecomeRecordsWithPlaces) {
  // The drive letter's colon must not be taken for the one before the line number. The text after
  // the dash becomes a hint, and the label and the final newline are dropped.
  Problem p = problemFromText(
      "c:/x/a.sop:3:14: 오류: 선언되지 않은 이름입니다: 'a를' — 띄어 쓰세요\n", "d");
  EXPECT_EQ(p.path, "c:/x/a.sop");
  EXPECT_EQ(p.line, 3);
  EXPECT_EQ(p.column, 14);
  EXPECT_EQ(p.message, "선언되지 않은 이름입니다: 'a를'");
  EXPECT_EQ(p.hints, std::vector<std::string>{"띄어 쓰세요"});
  // Without a place in the text, the second argument supplies the path and the line is 0.
  Problem bare = problemFromText("오류: 표준 라이브러리를 찾을 수 없습니다\n", "d.sop");
  EXPECT_EQ(bare.path, "d.sop");
  EXPECT_EQ(bare.line, 0);
  EXPECT_EQ(bare.message, "표준 라이브러리를 찾을 수 없습니다");
  EXPECT_EQ(problemFromText("내부 오류: x\n", "d").message, "내부 오류: x");
}

}  // namespace
}  // namespace sop::lsp
