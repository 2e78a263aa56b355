// rotu index: list, build, check and search the production index of a table.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/rotu/cli.h"
#include "engine/index/index_engine.h"
#include "engine/table/workarea.h"
#include "platform/codepage.h"

namespace rotu::cli {
namespace {

// Opens FILE in area 1 (shared unless --exclusive); a failure halts through the engine.
void UseTable(Context& context, const Args& args) {
  // With --exclusive, the EXCLUSIVE word is appended to the USE command.
  const std::string command =
      args.Positional(1, "FILE") + (args.Flag("exclusive") ? " EXCLUSIVE" : "");
  engine::USE(context.engine, command);
}

// "NAME,F,F,EXPRESSION" as the dataset layer's index lists write a tag.
engine::TagDef ParseTagLine(const std::string& line) {
  engine::TagDef def;
  const size_t comma = line.find(',');
  // The size test makes sure positions comma+1 to comma+4 exist before they are read; a line
  // starting with a comma has an empty name and is rejected.
  if (comma == std::string::npos || comma == 0 || line.size() < comma + 5 ||
      line[comma + 2] != ',' || line[comma + 4] != ',') {
    throw UsageError("--tag wants NAME,F,F,EXPRESSION: " + line);
  }
  const auto flag = [&](char c) {
    if (c != 'T' && c != 'F' && c != 't' && c != 'f')
      throw UsageError("--tag flags are T or F: " + line);
    return c == 'T' || c == 't';
  };
  def.name = line.substr(0, comma);
  if (def.name.size() > 10) throw UsageError("tag names have at most 10 characters: " + def.name);
  def.descending = flag(line[comma + 1]);
  def.unique = flag(line[comma + 3]);
  def.expression = line.substr(comma + 5);
  if (def.expression.empty()) throw UsageError("--tag needs a key expression: " + line);
  return def;
}

int List(const Args& args, Context& context) {
  args.Allow({"exclusive"});
  UseTable(context, args);
  // The production index is opened so that its tags can be listed.
  engine::SetIndexTo(context.engine, "");
  // A tag a line, as --tag takes it; a FOR condition on the next line, indented, as --for takes it.
  for (const engine::TagDef& def : engine::IndexTagDefs(context.engine)) {
    std::fprintf(context.out, "%s,%c,%c,%s\n", def.name.c_str(), def.descending ? 'T' : 'F',
                 def.unique ? 'T' : 'F', def.expression.c_str());
    if (!def.for_condition.empty()) {
      std::fprintf(context.out, "    FOR %s\n", def.for_condition.c_str());
    }
  }
  engine::USE(context.engine, "");
  return 0;
}

int Build(const Args& args, Context& context) {
  args.Allow({"tag", "for", "exclusive"});
  std::vector<engine::TagDef> tags;
  // The options are read in command-line order, so each --for attaches to the --tag just before
  // it.
  for (const auto& [name, value] : args.ordered()) {
    if (name == "tag") tags.push_back(ParseTagLine(value));
    if (name == "for") {
      if (tags.empty()) throw UsageError("--for belongs after the --tag it conditions");
      tags.back().for_condition = value;
    }
  }
  if (tags.empty()) throw UsageError("at least one --tag is needed");
  UseTable(context, args);
  engine::Engine& e = context.engine;
  // An empty name means the table's production index, which is also where IndexFileName looks.
  const bool ok = engine::MakeIndex(e, tags, "");
  // The index name is read before USE "" closes the table.
  const std::string index = engine::IndexFileName(e, "");
  engine::USE(e, "");
  if (!ok) return 1;
  std::fprintf(context.out, "built %zu tag%s in %s\n", tags.size(), tags.size() == 1 ? "" : "s",
               index.c_str());
  return 0;
}

int Check(const Args& args, Context& context) {
  args.Allow({"exclusive"});
  UseTable(context, args);
  engine::SetIndexTo(context.engine, "");
  // The faults are collected before closing, and printed afterwards one per line; the exit code is
  // 1 when there is any fault.
  const std::vector<std::string> faults = engine::CheckIndex(context.engine);
  engine::USE(context.engine, "");
  for (const std::string& fault : faults)
    std::fprintf(context.out, "%s\n", fault.c_str());
  if (faults.empty()) std::fprintf(context.out, "clean\n");
  return faults.empty() ? 0 : 1;
}

int Seek(const Args& args, Context& context) {
  args.Allow({"tag", "exact", "near", "keys", "exclusive"});
  const auto tag = args.Option("tag");
  if (!tag) throw UsageError("--tag NAME is needed");
  if (args.Flag("exact") && args.Flag("near"))
    throw UsageError("--exact and --near exclude each other");
  const auto keys = args.Option("keys");
  // Exactly one source of values is allowed: a third positional word, or --keys.
  if (keys.has_value() == (args.positional().size() > 2))
    throw UsageError("give VALUE or --keys KEYFILE");
  std::vector<std::string> values;
  if (keys) {
    std::ifstream in(*keys);
    if (!in) throw UsageError("cannot read " + *keys);
    for (std::string line; std::getline(in, line);) {
      // A trailing carriage return is dropped so that files with CRLF line ends work; empty lines
      // are still searched as keys.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      values.push_back(line);
    }
  } else {
    values.push_back(args.positional()[2]);
  }
  engine::Engine& e = context.engine;
  UseTable(context, args);
  engine::SetIndexTo(e, "");
  engine::SetOrderToTag(e, *tag);
  const int ansi = e.codepages().ansi();
  size_t found = 0;
  for (const std::string& value : values) {
    // Search values are converted from UTF-8 to the ANSI page, because the keys are compared in
    // that page.
    const std::string text = platform::FromUtf8(ansi, value);
    const bool hit = args.Flag("exact")  ? engine::FindExact(e, text)
                     : args.Flag("near") ? engine::FindNear(e, text)
                                         : engine::Find(e, text);
    if (hit) ++found;
    if (!keys) {
      // On a miss the record number shows where the search left the pointer.
      std::fprintf(context.out, "%s at record %d\n", hit ? "found" : "not found", engine::RecNo(e));
    }
  }
  // With a key file only the total is printed, and the exit code is 0 however many keys were
  // found.
  if (keys) std::fprintf(context.out, "%zu of %zu found\n", found, values.size());
  engine::USE(e, "");
  return 0;
}

}  // namespace

int RunIndex(const std::vector<std::string>& words, Context& context) {
  // Any action that is not listed below is a usage error.
  const Args args(words, {"exact", "near", "exclusive"});
  const std::string action = args.Positional(0, "index action");
  if (action == "list") return List(args, context);
  if (action == "build") return Build(args, context);
  if (action == "check") return Check(args, context);
  if (action == "seek") return Seek(args, context);
  throw UsageError("unknown index action: " + action);
}

}  // namespace rotu::cli
