// A fuzzing target: one reader of outside input, the seeds its inputs start from, and, where an
// integrity check guards the reader, the way to mutate behind the check.
#pragma once

#include "Mutator.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

class Target {
 public:
  virtual ~Target() = default;

  // Inputs as the reader takes them, made by the project's own writers. Called once, before the
  // runs.
  virtual std::vector<Bytes> Seeds() = 0;

  // The structure-aware layer, for readers behind a digest or encryption: the seeds' plain forms
  // (decrypted) made from the seeds, and Seal, which makes an input of a mutated plain form
  // with the project's own sealer (digest, length, encryption). Targets without one return none.
  virtual std::vector<Bytes> PlainSeeds(const std::vector<Bytes>& /*seeds*/) { return {}; }
  virtual bool Seal(const Bytes& /*plain*/, Bytes* /*input*/) { return false; }

  // Runs the reader on `size` bytes that end where an inaccessible page begins. A check that does
  // not hold calls FaultReporter::Fail.
  virtual void Run(const uint8_t* data, size_t size) = 0;

  // The largest input the mutations may make.
  virtual size_t MaxInputSize() const { return 64 * 1024; }
};

// The targets by name. Each target's file registers itself with a static TargetRegistration.
class TargetRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Target>()>;
  struct Entry {
    std::string name;
    Factory make;
    // Self-test targets: reachable by name only, never part of "all".
    bool selfTest;
  };

  static void Add(Entry entry);
  // In the order of their names.
  static const std::vector<Entry>& Entries();
  static const Entry* Find(const std::string& name);
};

struct TargetRegistration {
  TargetRegistration(const char* name, TargetRegistry::Factory make, bool selfTest = false) {
    TargetRegistry::Add({name, std::move(make), selfTest});
  }
};

}  // namespace fuzz
