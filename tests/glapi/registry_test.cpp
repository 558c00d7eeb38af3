// The binding's lists against the OpenGL registry, the generated files against the generator,
// and the generator's rules for the command-to-features table on a small registry of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "binding_classes.h"
#include "platform/x11/gl_command_features.inc"

namespace glapi_test {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the generator with the arguments; returns its standard output, fails the test on error.
std::string RunGenerator(const std::string& arguments) {
  std::string command = Quote(PYTHON3) + " " +
                        Quote(std::string(TALLIVOX_SOURCE_DIR) + "/tools/gen_gl.py") + " " +
                        arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string output;
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, read);
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << " (the registry files come from Debian's khronos-api package)";
  return output;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The commands of registry blocks, in registry order, with the profile's removals applied.
std::map<std::string, std::vector<std::string>> Blocks(const std::vector<std::string>& names,
                                                       const std::string& profile = "") {
  std::string arguments = "commands";
  if (!profile.empty()) arguments += " --profile " + profile;
  for (const auto& name : names) arguments += " " + name;
  std::istringstream output(RunGenerator(arguments));
  std::map<std::string, std::vector<std::string>> blocks;
  std::string line;
  for (const auto& name : names) {
    std::getline(output, line);
    blocks[name] = Words(line);
  }
  return blocks;
}

std::vector<std::string> Concat(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<std::string> Without(std::vector<std::string> names,
                                 const std::set<std::string>& gone) {
  std::erase_if(names, [&](const std::string& name) { return gone.count(name) != 0; });
  return names;
}

std::multiset<std::string> AsSet(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

// The size of each chain class's list, bottom first; a class added to the chain adds its size here.
constexpr std::array<std::size_t, 11> kListSizes = {5, 48, 288, 3, 38, 46, 45, 20, 92, 9, 84};
static_assert(kListSizes.size() == kChainSize, "one list size for each class of the chain");

TEST(RegistryTest, ListSizesAndEveryNameOnce) {
  std::set<std::string> seen;
  for (std::size_t index = 0; index < kChainSize; ++index) {
    const BindingClass& entry = Chain()[index];
    EXPECT_EQ(entry.names.size(), kListSizes[index]) << entry.name;
    for (const auto& name : entry.names) EXPECT_TRUE(seen.insert(name).second) << name << " twice";
  }
}

TEST(RegistryTest, ListsFollowTheRegistryBlocks) {
  auto blocks = Blocks({"GL_VERSION_1_2", "GL_ARB_imaging", "GL_VERSION_1_3", "GL_VERSION_1_4",
                        "GL_VERSION_1_5", "GL_VERSION_2_0", "GL_VERSION_2_1", "GL_VERSION_3_0",
                        "GL_VERSION_4_3", "GL_EXT_direct_state_access"});
  const std::vector<std::string> directStateAccess = {"glEnableVertexArrayEXT",
                                                      "glEnableVertexArrayAttribEXT",
                                                      "glVertexArrayVertexAttribOffsetEXT"};
  struct Case {
    std::size_t list;
    bool sameOrder;  // otherwise the same commands in an order of the list's own
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {k120, false, Concat(blocks["GL_VERSION_1_2"], blocks["GL_ARB_imaging"])},
      {k130, true, blocks["GL_VERSION_1_3"]},
      {k140, true, Without(blocks["GL_VERSION_1_4"], {"glBlendColor", "glBlendEquation"})},
      {k150, true, Concat(blocks["GL_VERSION_1_5"], {"glClearBufferData"})},
      {k200, true, Without(blocks["GL_VERSION_2_0"], {"glGetVertexAttribdv"})},
      {k210, true, Concat(blocks["GL_VERSION_2_1"], directStateAccess)},
      {k300, false, blocks["GL_VERSION_3_0"]},
  };
  for (const Case& test : cases) {
    const BindingClass& entry = Chain()[test.list];
    SCOPED_TRACE(entry.name);
    if (test.sameOrder) {
      EXPECT_EQ(entry.names, test.expected);
    } else {
      EXPECT_EQ(AsSet(entry.names), AsSet(test.expected));
    }
  }
  // The names that no block of their own version holds come from where the lists say.
  auto has = [](const std::vector<std::string>& block, const std::string& name) {
    return std::find(block.begin(), block.end(), name) != block.end();
  };
  EXPECT_TRUE(has(blocks["GL_VERSION_4_3"], "glClearBufferData"));
  for (const auto& name : directStateAccess)
    EXPECT_TRUE(has(blocks["GL_EXT_direct_state_access"], name)) << name;
  EXPECT_TRUE(has(blocks["GL_VERSION_1_2"], "glDrawRangeElements"));
}

TEST(RegistryTest, Lists100And110DivideOpenGL11) {
  const std::vector<std::string> blocks = {"GL_VERSION_1_0", "GL_VERSION_1_1"};
  auto core = Blocks(blocks, "core");
  auto compatibility = Blocks(blocks, "compatibility");
  const std::vector<std::string>& list100 = Chain()[k100].names;
  const std::vector<std::string>& list110 = Chain()[k110].names;

  // 1.0: the core-profile 1.0 block.
  EXPECT_EQ(AsSet(list100), AsSet(core["GL_VERSION_1_0"]));

  // 1.1, first run: the core-profile 1.1 block without glIsTexture, in registry order.
  ASSERT_GE(list110.size(), 13u);
  std::vector<std::string> firstRun(list110.begin(), list110.begin() + 13);
  EXPECT_EQ(firstRun, Without(core["GL_VERSION_1_1"], {"glIsTexture"}));

  // Second run: glIsTexture and the compatibility-only commands, sorted by character code.
  std::vector<std::string> secondRun(list110.begin() + 13, list110.end());
  EXPECT_TRUE(std::is_sorted(secondRun.begin(), secondRun.end(),
                             [](const std::string& a, const std::string& b) {
                               return std::strcmp(a.c_str(), b.c_str()) < 0;
                             }));
  std::set<std::string> coreNames;
  for (const auto& [block, names] : core) coreNames.insert(names.begin(), names.end());
  std::vector<std::string> compatibilityOnly =
      Without(Concat(compatibility["GL_VERSION_1_0"], compatibility["GL_VERSION_1_1"]), coreNames);
  EXPECT_EQ(AsSet(secondRun), AsSet(Concat(compatibilityOnly, {"glIsTexture"})));

  // Together: all 336 commands of the two compatibility blocks, each once.
  std::vector<std::string> both = Concat(list100, list110);
  EXPECT_EQ(both.size(), 336u);
  EXPECT_EQ(AsSet(both),
            AsSet(Concat(compatibility["GL_VERSION_1_0"], compatibility["GL_VERSION_1_1"])));
}

TEST(RegistryTest, FeatureTableIsSortedAndProvidesEveryDriverName) {
  std::map<std::string, std::string> features;
  const GlCommandFeatures* previous = nullptr;
  for (const GlCommandFeatures& entry : kGlCommandFeatures) {
    if (previous != nullptr) {
      EXPECT_LT(std::strcmp(previous->name, entry.name), 0) << entry.name << " out of order";
    }
    previous = &entry;
    features[entry.name] = entry.features;
  }
  // The WGL layer answers nil for a name no feature provides, so every name the binding takes
  // from the driver must have one.
  for (std::size_t index = k120; index < kChainSize; ++index)
    for (const auto& name : Chain()[index].names) EXPECT_FALSE(features[name].empty()) << name;
  EXPECT_EQ(features["glClear"], "GL_VERSION_1_0");
  EXPECT_EQ(features["glEnableVertexArrayEXT"], "GL_EXT_direct_state_access");
}

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "tallivox-gen-XXXXXX";
    fs::path base = fs::temp_directory_path() / pattern;
    std::string text = base.string();
    ASSERT_NE(mkdtemp(text.data()), nullptr);
    dir = text;
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string Read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path dir;
};

TEST_F(GeneratorTest, CommittedOutputMatchesARegeneration) {
  RunGenerator("generate --out " + Quote(dir.string()));
  std::vector<std::string> produced;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (!item.is_regular_file()) continue;
    std::string relative = fs::relative(item.path(), dir).generic_string();
    produced.push_back(relative);
    EXPECT_TRUE(Read(item.path()) == Read(fs::path(TALLIVOX_SOURCE_DIR) / relative))
        << relative << " differs from tools/gen_gl.py's output; regenerate it";
  }
  // Ten types modules, the prototypes and the feature table.
  EXPECT_EQ(produced.size(), 12u);
}

TEST_F(GeneratorTest, FeatureTableRules) {
  // gles-only features, extensions not supported on "gl" ("glcore" alone is not "gl"), require
  // blocks for another API and removals all provide nothing; names sort by character code.
  const char* registry = R"(<registry>
  <commands namespace="GL">
    <command><proto>void <name>glIndexd</name></proto></command>
    <command><proto>void <name>glIndexMask</name></proto></command>
    <command><proto>void <name>glC</name></proto></command>
    <command><proto>void <name>glD</name></proto></command>
  </commands>
  <feature api="gl" name="GL_VERSION_1_0" number="1.0">
    <require><command name="glIndexd"/></require>
    <require><command name="glIndexd"/></require>
  </feature>
  <feature api="gles2" name="GL_ES_VERSION_2_0" number="2.0">
    <require><command name="glIndexMask"/><command name="glD"/></require>
  </feature>
  <feature api="gl" name="GL_VERSION_1_1" number="1.1">
    <require><command name="glIndexMask"/></require>
    <remove profile="core"><command name="glIndexd"/></remove>
  </feature>
  <extensions>
    <extension name="GL_EXT_x" supported="gl|gles2"><require><command name="glIndexd"/></require></extension>
    <extension name="GL_OES_y" supported="gles2"><require><command name="glIndexMask"/></require></extension>
    <extension name="GL_ARB_z" supported="glcore"><require><command name="glC"/></require></extension>
    <extension name="GL_EXT_w" supported="gl">
      <require api="gles2"><command name="glD"/></require>
      <require><command name="glC"/></require>
    </extension>
  </extensions>
</registry>
)";
  std::ofstream(dir / "gl.xml") << registry;
  RunGenerator("features --gl " + Quote((dir / "gl.xml").string()) + " --out " +
               Quote((dir / "out.inc").string()));
  EXPECT_EQ(Read(dir / "out.inc"),
            "// generated by tools/gen_gl.py; do not edit\n"
            "// clang-format off\n"
            "struct GlCommandFeatures { const char* name; const char* features; };\n"
            "static const GlCommandFeatures kGlCommandFeatures[] = {\n"
            "    {\"glC\", \"GL_EXT_w\"},\n"
            "    {\"glD\", \"\"},\n"
            "    {\"glIndexMask\", \"GL_VERSION_1_1\"},\n"
            "    {\"glIndexd\", \"GL_VERSION_1_0 GL_EXT_x\"},\n"
            "};\n"
            "// clang-format on\n");
}

}  // namespace
}  // namespace glapi_test
