// The scene against the recording fake backend: the quads the visualizer sends, and what the
// program routines draw and free.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "allocation_counter.h"
#include "binding_reset.h"
#include "glapi/unit_opengl_api_110_routines_version_011.h"
#include "glapi/unit_opengl_api_library_version_011.h"
#include "platform/fake/fake_backend.h"
#include "scene/Unit_TField.h"
#include "scene/Unit_TNumberVisualizer.h"
#include "scene/Unit_TProgram.h"
#include "scene/Unit_TTallivox.h"

namespace {

using Unit_TNumberVisualizer::DrawNumber;
using Unit_TNumberVisualizer::DrawNumberText;

// A vertex parsed back from one recorded glVertex2f call. The defaulted equality compares both
// floats exactly, so expected values must be built as the same float the program sends.
struct Vertex {
  float x;
  float y;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

// SetUp resets the binding, loads the library and the 1.1 entry points, and readies the patterns.
// TearDown undoes these in reverse, destroying any scene first so that nothing carries into the
// next test.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBindingForTests();
    ASSERT_TRUE(TOpenGLAPILibrary::LoadLibrary());
    ASSERT_TRUE(TOpenGLAPIVersion110::Initialize());
    Unit_TNumberVisualizer::Initialization();
    // Clears the calls made while loading, so each test's fake.calls begins with its own first
    // call, which the tests that index calls[0] need.
    fake.ClearCalls();
  }
  void TearDown() override {
    ProgramDestroy();
    Unit_TNumberVisualizer::Finalization();
    TOpenGLAPILibrary::UnloadLibrary();
    ResetBindingForTests();
  }

  std::vector<Vertex> Vertices() const {
    std::vector<Vertex> vertices;
    for (const auto& call : fake.CallsStartingWith("glVertex2f(")) {
      Vertex v{};
      // A call that does not parse fails the test but still adds a vertex, so the indexes stay
      // aligned with the calls.
      EXPECT_EQ(std::sscanf(call.c_str(), "glVertex2f(%f, %f)", &v.x, &v.y), 2) << call;
      vertices.push_back(v);
    }
    return vertices;
  }

  platform::FakeBackend fake;
};

TEST_F(SceneTest, EachDigitSendsItsFilledCellsAsQuads) {
  // These are the filled cells per digit, 0 to 9. Each cell is one quad of four vertices, so digit
  // 0 sends 4 * 42 = 168.
  const long quads[10] = {42, 25, 33, 32, 26, 38, 36, 21, 40, 36};
  for (int digit = 0; digit < 10; ++digit) {
    fake.ClearCalls();
    DrawNumber(0, 0, digit);
    EXPECT_EQ(fake.CountCalls("glVertex2f("), 4 * quads[digit]) << "digit " << digit;
  }
}

TEST_F(SceneTest, QuadsRunClockwiseOnScreenFromTheTopLeftOfTheirCell) {
  DrawNumber(10, 10, 0);
  const std::vector<Vertex> v = Vertices();
  ASSERT_EQ(v.size(), 42u * 4);
  // Row 0 of "0" is "  OOOOOOOO  ": its first filled cell is column 2.
  EXPECT_EQ(v[0], (Vertex{42, 10}));
  // The corners run top left, top right, bottom right, bottom left, with y growing downward. The
  // 16-px cell at column 2 spans x from 10 + 32 = 42 to 58.
  EXPECT_EQ(v[1], (Vertex{58, 10}));
  EXPECT_EQ(v[2], (Vertex{58, 26}));
  EXPECT_EQ(v[3], (Vertex{42, 26}));
  // The last quad is row 10, column 9: left 10 + 144, top 10 + 160.
  EXPECT_EQ(v[v.size() - 4], (Vertex{154, 170}));
  EXPECT_EQ(v[v.size() - 2], (Vertex{170, 186}));
  // Every vertex lies in the character box (10, 10)-(202, 186), on the 16-px grid.
  for (const Vertex& vertex : v) {
    // The box is 12 columns by 11 rows of 16 px: it ends at 10 + 192 = 202 and 10 + 176 = 186.
    EXPECT_GE(vertex.x, 10);
    EXPECT_LE(vertex.x, 202);
    EXPECT_GE(vertex.y, 10);
    EXPECT_LE(vertex.y, 186);
    EXPECT_EQ(static_cast<int>(vertex.x - 10) % 16, 0);
    EXPECT_EQ(static_cast<int>(vertex.y - 10) % 16, 0);
  }
}

TEST_F(SceneTest, ANumberIsOneWhiteBatchWithTheColourSetBeforeTheFirstVertex) {
  DrawNumber(10, 10, 1234567890);
  const auto& calls = fake.calls;
  ASSERT_GE(calls.size(), 4u);
  // 7 is GL_QUADS. The whole number is one glBegin/glEnd pair, with the colour set once, before
  // any vertex.
  EXPECT_EQ(calls[0], "glBegin(7)");
  EXPECT_EQ(calls[1], "glColor3f(1, 1, 1)");
  EXPECT_EQ(calls.back(), "glEnd()");
  EXPECT_EQ(fake.CountCalls("glBegin("), 1);
  EXPECT_EQ(fake.CountCalls("glColor3f("), 1);
  EXPECT_EQ(fake.CountCalls("glEnd("), 1);
  EXPECT_EQ(fake.CountCalls("glVertex2f("), static_cast<long>(calls.size()) - 3);
}

TEST_F(SceneTest, EmptyTextStillOpensAndClosesTheBatch) {
  // Even with no characters, the batch is still opened, coloured and closed.
  DrawNumberText(0, 0, u"");
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"glBegin(7)", "glColor3f(1, 1, 1)", "glEnd()"}));
}

TEST_F(SceneTest, CharactersAdvance192PixelsAndNonDigitsDrawAnEmptyBox) {
  DrawNumber(0, 0, 11);
  const std::vector<Vertex> ones = Vertices();
  ASSERT_EQ(ones.size(), 2u * 25 * 4);
  // Each 1 is 25 quads, or 100 vertices. The second 1 is the first shifted right by one advance of
  // 12 columns of 16 px.
  for (std::size_t i = 0; i < 100; ++i)
    EXPECT_EQ(ones[100 + i], (Vertex{ones[i].x + 192, ones[i].y})) << i;

  fake.ClearCalls();
  DrawNumber(0, 0, -5);
  const std::vector<Vertex> minusFive = Vertices();
  EXPECT_EQ(minusFive.size(), 38u * 4);
  // The '-' takes a box but fills no cell, so all of 5's 38 quads lie at x 192 or beyond.
  for (const Vertex& vertex : minusFive) EXPECT_GE(vertex.x, 192) << "the '-' box is empty";

  fake.ClearCalls();
  DrawNumberText(0, 0, u"A\uFFFF7");  // letters and the highest code draw nothing
  const std::vector<Vertex> seven = Vertices();
  EXPECT_EQ(seven.size(), 21u * 4);
  // 'A' and U+FFFF each take an empty box, so the 7 starts two advances in, at 384.
  for (const Vertex& vertex : seven) EXPECT_GE(vertex.x, 384);
}

// Cell and character positions near the 32-bit limits are computed without overflow: each
// vertex is the one drawn at (0, 0), moved in 64 bits, then made a float.
TEST_F(SceneTest, PositionsNearThe32BitLimitsDoNotOverflow) {
  DrawNumber(0, 0, 10);
  const std::vector<Vertex> atOrigin = Vertices();
  // '1' then '0' gives 25 + 42 quads, drawn at the origin as the reference for every shifted
  // position.
  ASSERT_EQ(atOrigin.size(), (25u + 42u) * 4);
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::pair<std::int32_t, std::int32_t> positions[] = {
      {kMax - 20, 0}, {0, kMax - 20}, {kMax, kMax}};
  for (const auto& [x, y] : positions) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    fake.ClearCalls();
    DrawNumber(x, y, 10);
    const std::vector<Vertex> moved = Vertices();
    ASSERT_EQ(moved.size(), atOrigin.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
      // With x = kMax - 20, a vertex at 202 lands at 2147483829, past int32. The expected value
      // adds in 64 bits, then rounds to float.
      const Vertex expected{static_cast<float>(std::int64_t{x} + std::int64_t(atOrigin[i].x)),
                            static_cast<float>(std::int64_t{y} + std::int64_t(atOrigin[i].y))};
      ASSERT_EQ(moved[i], expected) << "vertex " << i;
    }
  }
}

TEST_F(SceneTest, TheMostNegativeValueDrawsAllItsDigits) {
  // The magnitude of this value has no positive int64, yet all 19 digits must still be drawn. The
  // '-' adds no quads.
  DrawNumber(0, 0, std::numeric_limits<std::int64_t>::min());  // -9223372036854775808
  const long quadsPerDigit[10] = {42, 25, 33, 32, 26, 38, 36, 21, 40, 36};
  long expected = 0;
  for (char digit : std::string("9223372036854775808")) expected += quadsPerDigit[digit - '0'];
  EXPECT_EQ(fake.CountCalls("glVertex2f("), 4 * expected);
}

TEST_F(SceneTest, NonDigitEntriesHaveElevenEmptyRows) {
  // '/' and ':' sit on either side of '0' to '9' in code order. '\0' and U+FFFF are the ends of
  // char16_t.
  for (char16_t code : {u'\0', u'-', u'A', u'/', u':', u'\uFFFF'}) {
    const auto& rows = Unit_TNumberVisualizer::PatternOf(code);
    for (const std::string& row : rows) EXPECT_TRUE(row.empty()) << static_cast<int>(code);
  }
  for (char16_t code = u'0'; code <= u'9'; ++code)
    for (const std::string& row : Unit_TNumberVisualizer::PatternOf(code))
      EXPECT_EQ(row.size(), 12u);
}

TEST_F(SceneTest, DrawnNumberCountsLoopStepsSinceTheLastCreate) {
  ProgramCreate();
  ProgramInitialize();
  ProgramDraw();  // before the first step: 0
  // 0x4000 is GL_COLOR_BUFFER_BIT: each frame clears to black before drawing the number.
  EXPECT_EQ(fake.calls[0], "glClearColor(0, 0, 0, 0)");
  EXPECT_EQ(fake.calls[1], "glClear(0x4000)");
  EXPECT_EQ(fake.CountCalls("glVertex2f("), 42 * 4);

  for (int i = 0; i < 3; ++i) ProgramLoop();
  fake.ClearCalls();
  ProgramDraw();
  // Three loops make the number 3, which is 32 quads.
  EXPECT_EQ(fake.CountCalls("glVertex2f("), 32 * 4) << "draws 3";
  EXPECT_EQ(ProgramTallivox->FrameNumber(), 3);

  ProgramDestroy();
  ProgramCreate();  // a new scene starts from 0 again
  EXPECT_EQ(ProgramTallivox->FrameNumber(), 0);
}

TEST_F(SceneTest, ResizeMouseAndInitializeChangeNothingDrawn) {
  ProgramCreate();
  ProgramLoop();
  ProgramDraw();
  // before holds every call since SetUp, so the final equality also requires that ProgramCreate
  // and ProgramLoop record no GL call.
  const std::vector<std::string> before = fake.calls;

  ProgramResize(1920, 1080);
  EXPECT_EQ(ProgramField->GetWidth(), 1920);
  EXPECT_EQ(ProgramField->GetHeight(), 1080);
  ProgramMouseLeftDown(5, 5);
  ProgramMouseRightDown(5, 5);
  ProgramInitialize();
  fake.ClearCalls();
  ProgramDraw();
  EXPECT_EQ(fake.calls, before);
}

TEST_F(SceneTest, DestroyFreesTheFrameNumberObjectFirstAndClearsBothGlobals) {
  ProgramCreate();
  const void* tallivox = ProgramTallivox;
  const void* field = ProgramField;
  allocation_counter::StartRecordingDeletes();
  ProgramDestroy();
  const std::vector<const void*> deleted = allocation_counter::StopRecordingDeletes();
  // The list must be exactly these two objects in this order, so ProgramDestroy frees nothing
  // else.
  EXPECT_EQ(deleted, (std::vector<const void*>{tallivox, field}));
  EXPECT_EQ(ProgramTallivox, nullptr);
  EXPECT_EQ(ProgramField, nullptr);
}

TEST_F(SceneTest, RoutinesDoNothingWhileTheSceneDoesNotExist) {
  ProgramLoop();
  ProgramResize(10, 10);
  ProgramDraw();
  // A destroy with no scene is harmless, which TearDown relies on after tests that destroy their
  // own scene.
  ProgramDestroy();
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SceneTest, ASecondCreateWithoutDestroyReplacesTheOldScene) {
  ProgramCreate();
  ProgramLoop();
  const void* oldTallivox = ProgramTallivox;
  const void* oldField = ProgramField;
  allocation_counter::StartRecordingDeletes();
  ProgramCreate();
  const std::vector<const void*> deleted = allocation_counter::StopRecordingDeletes();
  // Creating again frees the old objects in the same order ProgramDestroy uses.
  EXPECT_EQ(deleted, (std::vector<const void*>{oldTallivox, oldField}));
  EXPECT_EQ(ProgramTallivox->FrameNumber(), 0);
}

TEST_F(SceneTest, StepAndDrawAllocateNothing) {
  ProgramCreate();
  // Recording is off so the fake's call log adds no allocations. One loop and draw run before the
  // baseline, so one-time work is not counted.
  fake.recording = false;
  ProgramLoop();
  ProgramDraw();
  const long before = allocation_counter::Allocations();
  for (int frame = 0; frame < 1000; ++frame) {
    ProgramLoop();
    ProgramDraw();
  }
  EXPECT_EQ(allocation_counter::Allocations(), before);
  // glCallCount still counts with recording off, showing the frames really reached the fake.
  EXPECT_GT(fake.glCallCount, 1000 * 4);
}

}  // namespace
