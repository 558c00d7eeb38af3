// The chain protocol against the recording fake: which classes come up, which lookups they make
// and in what order, and the flags and variables each outcome leaves.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "binding_classes.h"
#include "binding_reset.h"
#include "platform/fake/fake_backend.h"
#include "platform/windows_api.h"

namespace glapi_test {
namespace {

// Every test starts from a reset binding with the library loaded and an empty call record, so the
// record holds only the test's own calls. TearDown resets again so the static binding state does
// not carry over into the next test.
class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBindingForTests();
    ASSERT_TRUE(TOpenGLAPILibrary::LoadLibrary());
    // Drops the LoadLibraryW entry that the load just recorded.
    fake.ClearCalls();
  }
  void TearDown() override { ResetBindingForTests(); }

  // Makes a context current through the global wgl functions, since the classes from the extension
  // class upward need one to resolve. Then it clears the calls this records.
  void MakeContextCurrent() {
    HDC dc = reinterpret_cast<HDC>(0x10);
    HGLRC rc = ::wglCreateContext(dc);
    ASSERT_NE(rc, nullptr);
    ASSERT_TRUE(::wglMakeCurrent(dc, rc));
    fake.ClearCalls();
  }

  // Every class below `last` initialized and nothing above, with all variables accordingly.
  void ExpectUpTo(std::size_t last) {
    EXPECT_TRUE(TOpenGLAPILibrary::IsInitialized());
    for (std::size_t index = 0; index < kChainSize; ++index) {
      const BindingClass& entry = Chain()[index];
      SCOPED_TRACE(entry.name);
      // "Up" includes last itself: ExpectUpTo(k110) expects core, 1.0 and 1.1 to be initialized.
      bool up = index <= last;
      EXPECT_EQ(entry.isInitialized(), up);
      // No class may be half resolved: an initialized class has every variable set, and any other
      // class has none set.
      EXPECT_TRUE(up ? NoneNil(entry.values()) : AllNil(entry.values()));
    }
  }

  platform::FakeBackend fake;
};

// entry is the chain index whose Initialize the test calls; context says whether a context is made
// current first. Entries from the extension class upward need one.
struct BringUpCase {
  std::size_t entry;
  bool context;
};

class ChainBringUpTest : public ChainTest, public ::testing::WithParamInterface<BringUpCase> {};

TEST_P(ChainBringUpTest, BringsUpEveryClassBelowFromTheBottomInOrder) {
  const BringUpCase& test = GetParam();
  if (test.context) MakeContextCurrent();
  EXPECT_TRUE(Chain()[test.entry].initialize());
  // A single Initialize brings up every class beneath it. For k110, the record is core's lookups,
  // then 1.0's, then 1.1's, with nothing in between.
  EXPECT_EQ(fake.calls, LookupsOf(kCore, test.entry));
  ExpectUpTo(test.entry);
}

INSTANTIATE_TEST_SUITE_P(EntryClasses, ChainBringUpTest,
                         ::testing::Values(BringUpCase{kCore, false}, BringUpCase{k100, false},
                                           BringUpCase{k110, false}, BringUpCase{kExtensions, true},
                                           BringUpCase{k150, true}, BringUpCase{kTop, true}),
                         [](const auto& info) {
                           // Naming each instance after its class makes a failure say which class
                           // it came from.
                           return std::string(Chain()[info.param.entry].name);
                         });

TEST_F(ChainTest, LookupCountsOnTheProgramsPath) {
  // The control's order: 1.1 at load time, then the whole chain once a context is current.
  ASSERT_TRUE(TOpenGLAPIVersion110::Initialize());
  // 5, 48 and 288 are the list lengths of core, 1.0 and 1.1, and all of them are resolved through
  // GetProcAddress.
  EXPECT_EQ(fake.calls.size(), 5u + 48u + 288u);
  EXPECT_EQ(fake.CountCalls("GetProcAddress("), 5 + 48 + 288);

  MakeContextCurrent();
  ASSERT_TRUE(TopOfChain::Initialize());
  // The three classes already up are not resolved again. The only GetProcAddress call left is the
  // extension class fetching its resolver; the other 336 lookups go through wglGetProcAddress.
  EXPECT_EQ(fake.CountCalls("GetProcAddress("), 1);
  EXPECT_EQ(fake.CountCalls("GetProcAddress(wglGetProcAddress)"), 1);
  EXPECT_EQ(fake.CountCalls("wglGetProcAddress("), 336);
  EXPECT_EQ(fake.calls, LookupsOf(kExtensions, kTop));
}

class ChainReinitializeTest : public ChainTest,
                              public ::testing::WithParamInterface<std::size_t> {};

// Once the whole chain is up, calling any class again redoes only its own list. The classes below
// are skipped and every flag stays set.
TEST_P(ChainReinitializeTest, SecondCallResolvesOnlyItsOwnList) {
  MakeContextCurrent();
  ASSERT_TRUE(TopOfChain::Initialize());
  fake.ClearCalls();

  const BindingClass& entry = Chain()[GetParam()];
  EXPECT_TRUE(entry.initialize());
  EXPECT_EQ(fake.calls, entry.lookups);
  ExpectUpTo(kTop);
}

INSTANTIATE_TEST_SUITE_P(Classes, ChainReinitializeTest,
                         ::testing::Range<std::size_t>(0, kChainSize),
                         [](const auto& info) { return std::string(Chain()[info.param].name); });

enum class Where { kFirst, kMiddle, kLast };

struct MissingCase {
  std::size_t index;
  Where where;
};

class ChainMissingNameTest : public ChainTest, public ::testing::WithParamInterface<MissingCase> {
 protected:
  // Maps Where to an index. For a list of seven names, first is 0, middle is 3 and last is 6. With
  // one name, all three give 0. kLast falls out of the switch to size - 1.
  std::size_t Position() const {
    std::size_t size = Chain()[GetParam().index].names.size();
    switch (GetParam().where) {
      case Where::kFirst:
        return 0;
      case Where::kMiddle:
        return size / 2;
      case Where::kLast:
        break;
    }
    return size - 1;
  }
};

TEST_P(ChainMissingNameTest, ClassFailsAfterAllItsLookupsAndStopsTheClimb) {
  const std::size_t failing = GetParam().index;
  const BindingClass& entry = Chain()[failing];
  const std::size_t position = Position();
  MakeMissing(fake, failing, entry.names[position]);
  MakeContextCurrent();

  EXPECT_FALSE(TopOfChain::Initialize());

  // Classes below resolved everything; the failing class made every lookup of its list (the
  // extension class stops right after a nil resolver); nothing above looked anything up.
  std::vector<std::string> expected = LookupsOf(kCore, failing);
  // When the missing name is the extension class's resolver, the class stops right after fetching
  // it. Its two remaining lookups are never made, so the expected record ends two entries short.
  if (failing == kExtensions && position == 0) expected.resize(expected.size() - 2);
  EXPECT_EQ(fake.calls, expected);

  for (std::size_t index = 0; index < failing; ++index) {
    SCOPED_TRACE(Chain()[index].name);
    EXPECT_TRUE(Chain()[index].isInitialized());
    EXPECT_TRUE(NoneNil(Chain()[index].values()));
  }
  EXPECT_FALSE(entry.isInitialized());
  std::vector<PROC> values = entry.values();
  for (std::size_t name = 0; name < values.size(); ++name) {
    SCOPED_TRACE(entry.names[name]);
    // Every name except the missing one resolves. The exception is a missing extension resolver,
    // which leaves the class's whole list nil.
    bool resolved = name != position && !(failing == kExtensions && position == 0);
    EXPECT_EQ(values[name] != nullptr, resolved);
  }
  // The climb stops at the failing class, so nothing above it is touched.
  for (std::size_t index = failing + 1; index < kChainSize; ++index) {
    SCOPED_TRACE(Chain()[index].name);
    EXPECT_FALSE(Chain()[index].isInitialized());
    EXPECT_TRUE(AllNil(Chain()[index].values()));
  }
}

// One case for each class and position: 11 classes times 3 positions gives 33 cases.
std::vector<MissingCase> AllMissingCases() {
  std::vector<MissingCase> cases;
  for (std::size_t index = 0; index < kChainSize; ++index)
    for (Where where : {Where::kFirst, Where::kMiddle, Where::kLast})
      cases.push_back({index, where});
  return cases;
}

std::string MissingCaseName(const ::testing::TestParamInfo<MissingCase>& info) {
  // Indexed by Where's underlying value, so this order has to follow the enum.
  static const char* const kWhere[] = {"First", "Middle", "Last"};
  return std::string(Chain()[info.param.index].name) + "_" +
         kWhere[static_cast<int>(info.param.where)];
}

INSTANTIATE_TEST_SUITE_P(EveryClass, ChainMissingNameTest, ::testing::ValuesIn(AllMissingCases()),
                         MissingCaseName);

class ChainLaterFailureTest : public ChainTest,
                              public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ChainLaterFailureTest, FailedCallKeepsTheFlagExceptForVersion100) {
  MakeContextCurrent();
  ASSERT_TRUE(TopOfChain::Initialize());
  const BindingClass& entry = Chain()[GetParam()];
  // Taking the last name means every other name in the list resolves before the failure.
  MakeMissing(fake, GetParam(), entry.names.back());

  EXPECT_FALSE(entry.initialize());
  // The variables hold what this call resolved, the missing name's nil included.
  EXPECT_EQ(entry.values().back(), nullptr);
  EXPECT_EQ(entry.isInitialized(), GetParam() != k100);
  // Nothing else changes: the classes above keep their flags.
  for (std::size_t index = GetParam() + 1; index < kChainSize; ++index)
    EXPECT_TRUE(Chain()[index].isInitialized()) << Chain()[index].name;
}

INSTANTIATE_TEST_SUITE_P(Classes, ChainLaterFailureTest,
                         ::testing::Range<std::size_t>(0, kChainSize),
                         [](const auto& info) { return std::string(Chain()[info.param].name); });

TEST_F(ChainTest, LibraryAbsent) {
  // Undoes the load from SetUp so that the absent library takes effect.
  ResetBindingForTests();
  fake.libraryPresent = false;
  EXPECT_FALSE(TOpenGLAPILibrary::LoadLibrary());
  MakeContextCurrent();

  // The library class itself comes up without a handle. Every class above it fails and leaves its
  // variables nil.
  EXPECT_TRUE(TOpenGLAPILibrary::Initialize());
  EXPECT_FALSE(TOpenGLAPIWindowsCore::Initialize());
  EXPECT_TRUE(AllNil(Chain()[kCore].values()));
  EXPECT_FALSE(TOpenGLAPIVersion110::Initialize());
  EXPECT_FALSE(TopOfChain::Initialize());
  for (const BindingClass& entry : Chain()) {
    EXPECT_FALSE(entry.isInitialized()) << entry.name;
    EXPECT_TRUE(AllNil(entry.values())) << entry.name;
  }
  // No lookup with a null handle: the platform would search the program itself.
  EXPECT_EQ(fake.CountCalls("GetProcAddress("), 0);
  EXPECT_EQ(fake.CountCalls("wglGetProcAddress("), 0);
}

TEST_F(ChainTest, ExtensionsWithoutCurrentContext) {
  ASSERT_TRUE(TOpenGLAPIVersion110::Initialize());
  fake.ClearCalls();

  // Without a current context, the resolver is still fetched as a library export, but both swap
  // names come back nil and the flag stays clear.
  EXPECT_FALSE(TOpenGLAPIWindowsExtensions::Initialize());
  EXPECT_EQ(fake.calls, Chain()[kExtensions].lookups);
  EXPECT_NE(TOpenGLAPIWindowsExtensions::wglGetProcAddress, nullptr);
  EXPECT_EQ(TOpenGLAPIWindowsExtensions::wglSwapIntervalEXT, nullptr);
  EXPECT_EQ(TOpenGLAPIWindowsExtensions::wglGetSwapIntervalEXT, nullptr);
  EXPECT_FALSE(TOpenGLAPIWindowsExtensions::IsInitialized());
  // The classes above fail the same way, without looking anything up themselves.
  fake.ClearCalls();
  EXPECT_FALSE(TOpenGLAPIVersion120::Initialize());
  // Initializing 1.2 retries the extension class's lookups, but not its own, because the climb
  // stops at the failed class.
  EXPECT_EQ(fake.calls, Chain()[kExtensions].lookups);
}

TEST_F(ChainTest, ResolverLostAfterSuccessKeepsSwapControlAndFailsTheClassesAbove) {
  MakeContextCurrent();
  ASSERT_TRUE(TOpenGLAPIWindowsExtensions::Initialize());
  auto swapInterval = TOpenGLAPIWindowsExtensions::wglSwapIntervalEXT;
  auto getSwapInterval = TOpenGLAPIWindowsExtensions::wglGetSwapIntervalEXT;
  fake.missingExports.insert("wglGetProcAddress");
  fake.ClearCalls();

  // Losing the resolver ends the second Initialize after its one fetch. The swap-control variables
  // and the flag keep what the first call set.
  EXPECT_FALSE(TOpenGLAPIWindowsExtensions::Initialize());
  EXPECT_EQ(fake.calls, std::vector<std::string>{"GetProcAddress(wglGetProcAddress)"});
  EXPECT_EQ(TOpenGLAPIWindowsExtensions::wglGetProcAddress, nullptr);
  EXPECT_EQ(TOpenGLAPIWindowsExtensions::wglSwapIntervalEXT, swapInterval);
  EXPECT_EQ(TOpenGLAPIWindowsExtensions::wglGetSwapIntervalEXT, getSwapInterval);
  EXPECT_TRUE(TOpenGLAPIWindowsExtensions::IsInitialized());

  // The flag still says initialized, so 1.2 resolves at once; with no resolver every name is nil.
  fake.ClearCalls();
  EXPECT_FALSE(TOpenGLAPIVersion120::Initialize());
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(AllNil(Chain()[k120].values()));
  EXPECT_FALSE(TOpenGLAPIVersion120::IsInitialized());
}

// The three direct-state-access names are missing from the driver, so 2.1 fails after making all
// its lookups, while 2.0 stays up.
TEST_F(ChainTest, Version210WithoutDirectStateAccess) {
  for (const char* name : {"glEnableVertexArrayEXT", "glEnableVertexArrayAttribEXT",
                           "glVertexArrayVertexAttribOffsetEXT"})
    fake.missingDriverNames.insert(name);
  MakeContextCurrent();

  EXPECT_FALSE(TopOfChain::Initialize());
  EXPECT_EQ(fake.calls, LookupsOf(kCore, k210));
  EXPECT_TRUE(TOpenGLAPIVersion200::IsInitialized());
  EXPECT_FALSE(TOpenGLAPIVersion210::IsInitialized());
  std::vector<PROC> values = Chain()[k210].values();
  // The first six variables of 2.1's list resolve and the rest stay nil. The classes above made no
  // lookups at all.
  EXPECT_TRUE(NoneNil({values.begin(), values.begin() + 6}));
  EXPECT_TRUE(AllNil({values.begin() + 6, values.end()}));
  for (std::size_t index = k210 + 1; index < kChainSize; ++index)
    EXPECT_TRUE(AllNil(Chain()[index].values())) << Chain()[index].name;
}

// 2.0 succeeds without glGetVertexAttribdv because it never looks that name up.
TEST_F(ChainTest, Version200DoesNotNeedGetVertexAttribdv) {
  fake.missingDriverNames.insert("glGetVertexAttribdv");
  MakeContextCurrent();
  EXPECT_TRUE(TOpenGLAPIVersion200::Initialize());
  EXPECT_EQ(fake.CountCalls("wglGetProcAddress(glGetVertexAttribdv)"), 0);
}

}  // namespace
}  // namespace glapi_test
