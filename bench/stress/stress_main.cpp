// kestrel_stress [kills] [seed] [rounds]: kills every mailbox step `kills` times (default
// 200) at random moments and checks the mailbox after each kill; then runs the power-loss
// workloads (`rounds` batches, marks, moves... each, default 6) and checks every file state
// a power loss could leave. Exit status 1 on any fault.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "stress_harness.h"
#include "stress_power.h"

int main(int argc, char** argv) {
  using namespace kestrel::stress;
  TStressOptions options;
  if (argc > 1) options.kills = std::atoi(argv[1]);
  if (argc > 2) options.seed = std::strtoull(argv[2], nullptr, 10);
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-stress-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 2;
  options.directory = pattern;
  int faults = 0;
  for (TWorkload workload : {TWorkload::kAppend, TWorkload::kTwoStepAppend, TWorkload::kReplaceText,
                             TWorkload::kCompress, TWorkload::kCipher, TWorkload::kBookCompress}) {
    const TStressResult result = RunStress(workload, options);
    std::printf("%-22s kills %4d:", std::string(WorkloadName(workload)).c_str(), result.attempts);
    for (const auto& [step, count] : result.killsByStep)
      std::printf(" %s=%d", step ? std::string(1, step).c_str() : "between", count);
    std::printf("  faults %zu\n", result.faults.size());
    for (const std::string& fault : result.faults) std::printf("    %s\n", fault.c_str());
    faults += static_cast<int>(result.faults.size());
  }
  TPowerOptions power;
  power.directory = options.directory;
  power.seed = options.seed;
  if (argc > 3)
    power.rounds = std::atoi(argv[3]);
  else
    power.rounds = 6;
  int64_t states = 0;
  for (const TPowerResult& result : RunPowerLoss(power)) {
    std::printf("power loss: %-32s steps %5lld  states %7lld  faults %zu\n",
                result.workload.c_str(), static_cast<long long>(result.steps),
                static_cast<long long>(result.states), result.faults.size());
    for (const std::string& fault : result.faults) std::printf("    %s\n", fault.c_str());
    faults += static_cast<int>(result.faults.size());
    states += result.states;
  }
  std::printf("power loss: %lld states checked\n", static_cast<long long>(states));
  std::filesystem::remove_all(options.directory);
  return faults == 0 ? 0 : 1;
}
