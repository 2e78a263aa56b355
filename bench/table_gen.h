#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/table/dbf.h"
#include "engine/table/messages.h"

namespace rotu::bench {

// The POS article file's 51 fields (record length 572).
std::vector<engine::FieldDef> ArticleFields();
// A six-field article table comparable with other engines (record length 120): codigo N(6,0),
// referencia C(13), descripcio C(80), familia N(3,0), existencia N(8,2), pvp_eu N(9,2).
std::vector<engine::FieldDef> ShortArticleFields();

// Writes a new table of `count` generated articles (deterministic for a seed): sequential codes,
// valid EAN-13 references, Spanish descriptions with accents in code page 850, families 1..99,
// stock including zero and negative, about 1% deleted records. Fields the generator does not
// know are left blank. Returns false when the file cannot be written.
bool GenerateArticles(const std::string& path, const std::vector<engine::FieldDef>& fields,
                      int32_t count, uint32_t seed = 1);

// Seconds of a steady clock, for timing.
double Now();
// The process's CPU time in seconds: what a measurement on a busy machine can compare.
double CpuNow();

// The process's resident memory in kB (VmRSS).
long ResidentKb();

// The engine's messages written to stderr, so a benchmark never waits on a box.
class PrintedMessages : public engine::MessageService {
 public:
  void ShowMessage(const std::string& ansi_text) override;
  std::unique_ptr<engine::ProgressView> CreateProgress(const std::string&) override {
    return nullptr;
  }
};

}  // namespace rotu::bench
