// The search tests run on a 1024 by 768 offscreen screen: before the first
// test starts Qt, the offscreen platform is given a screen of that size.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class Screen1024x768 : public testing::Environment {
  public:
    void SetUp() override {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform && std::string(platform) != "offscreen")
            return; // a real display keeps its own size
        std::string config = TestRootDir() + "/screen.json";
        WriteHostFile(config, "{\"screens\":[{\"name\":\"test\",\"x\":0,\"y\":0,"
                              "\"width\":1024,\"height\":768,\"logicalDpi\":96}]}");
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    }
};

[[maybe_unused]] testing::Environment* const g_screen =
    testing::AddGlobalTestEnvironment(new Screen1024x768);

} // namespace
