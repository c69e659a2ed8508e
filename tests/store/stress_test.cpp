// The short run of the crash stress (bench/stress runs it long): each mailbox step is
// killed at random moments and the mailbox checked after every kill.

#include <gtest/gtest.h>

#include "bench/stress/stress_harness.h"
#include "bench/stress/stress_power.h"
#include "tests/support/temp_dir.h"

namespace kestrel::stress {
namespace {

std::string StepName(const ::testing::TestParamInfo<TWorkload>& row) {
  switch (row.param) {
    case TWorkload::kAppend: return "Append";
    case TWorkload::kTwoStepAppend: return "TwoStepAppend";
    case TWorkload::kReplaceText: return "ReplaceText";
    case TWorkload::kCompress: return "Compress";
    case TWorkload::kCipher: return "Cipher";
    case TWorkload::kBookCompress: return "BookCompress";
  }
  return "Unknown";
}

class StressTest : public ::testing::TestWithParam<TWorkload> {};

TEST_P(StressTest, EveryKillLeavesASoundMailbox) {
  test::TempDir dir;
  TStressOptions options;
  options.kills = 20;
  options.seed = 1000 + static_cast<uint64_t>(GetParam());
  options.directory = dir.path();
  const TStressResult result = RunStress(GetParam(), options);
  for (const std::string& fault : result.faults) ADD_FAILURE() << fault;
  EXPECT_GE(result.attempts, options.kills);
}

INSTANTIATE_TEST_SUITE_P(Steps, StressTest,
                         ::testing::Values(TWorkload::kAppend, TWorkload::kTwoStepAppend,
                                           TWorkload::kReplaceText, TWorkload::kCompress,
                                           TWorkload::kCipher, TWorkload::kBookCompress),
                         StepName);

// Every file state a power loss can leave in the middle of each workload recovers with
// everything that had been reported saved.
TEST(PowerLossTest, EveryStateKeepsWhatWasReportedSaved) {
  test::TempDir dir;
  TPowerOptions options;
  options.directory = dir.path();
  options.rounds = 2;
  options.randomStates = 3;
  for (const TPowerResult& result : RunPowerLoss(options)) {
    SCOPED_TRACE(result.workload);
    for (const std::string& fault : result.faults) ADD_FAILURE() << fault;
    EXPECT_GT(result.steps, 0);
  }
}

}  // namespace
}  // namespace kestrel::stress
