// A fresh PC for every test of a program that runs them all in one process.
#include "in_process.h"

#include <gtest/gtest.h>

#include <utility>

#include "host/host.h"

namespace testing_support {

namespace {

class Boot final : public ::testing::Environment {
public:
    explicit Boot(std::function<void()> boot) : boot_(std::move(boot)) {}
    void SetUp() override { boot_(); }

private:
    std::function<void()> boot_;
};

class FreshPc final : public ::testing::EmptyTestEventListener {
public:
    explicit FreshPc(std::function<void()> fresh) : fresh_(std::move(fresh)) {}
    void OnTestStart(const ::testing::TestInfo&) override
    {
        host::reset_for_tests();
        if (fresh_) fresh_();
    }

private:
    std::function<void()> fresh_;
};

}  // namespace

bool run_tests_in_process(std::function<void()> boot, std::function<void()> fresh)
{
    ::testing::AddGlobalTestEnvironment(new Boot(std::move(boot)));
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPc(std::move(fresh)));
    return true;
}

}  // namespace testing_support
