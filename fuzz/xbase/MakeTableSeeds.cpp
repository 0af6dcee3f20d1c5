// Writes the seed inputs of the Table fuzz target into a directory: tables made by our own
// engine, each as the target reads them (a two-byte length, the DBF, the CDX), among them
// indexes whose trees have two and three levels. Prints each seed with the depth of every
// tag's tree, so a seed that no longer reaches several levels shows.
//
//   make_table_seeds fuzz/corpus/Table
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "results/ResultsSchema.h"
#include "xbase/CdxNode.h"
#include "xbase/Table.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Little32(const std::string& bytes, size_t at) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

uint32_t Big32(const std::string& bytes, size_t at) {
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

// Levels of the tree whose header is at offset: interior levels down the first children,
// then the leaf level.
int Depth(const std::string& cdx, uint32_t header) {
  if (header + xbase::kPageSize > cdx.size()) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(cdx.data());
  const int keyLength = b[header + 12] | b[header + 13] << 8;
  uint32_t node = Little32(cdx, header);
  int levels = 1;
  while (node + xbase::kPageSize <= cdx.size() && (b[node] & 2) == 0 && levels < 16) {
    node = Big32(cdx, node + 12 + keyLength + 4);
    ++levels;
  }
  return levels;
}

// The depth of every tag of the index, in directory order.
std::vector<int> TagDepths(const std::string& cdx) {
  std::vector<int> depths;
  if (cdx.size() < 2 * xbase::kPageSize) return depths;
  const uint32_t root = Little32(cdx, 0);
  if (root + xbase::kPageSize > cdx.size()) return depths;
  xbase::Node directory;
  if (!xbase::DecodeNode(reinterpret_cast<const uint8_t*>(cdx.data() + root), 10, ' ', "directory",
                         &directory)
           .ok())
    return depths;
  for (const xbase::NodeEntry& entry : directory.entries) depths.push_back(Depth(cdx, entry.record));
  return depths;
}

// A name of width letters that shares little with its neighbours, so keys compress poorly
// and leaves fill after a few keys.
std::string Scrambled(int i, int width) {
  std::string text;
  uint32_t state = 2654435761u * static_cast<uint32_t>(i + 1);
  for (int k = 0; k < width; ++k) {
    state = state * 1103515245u + 12345u;
    text += static_cast<char>('A' + (state >> 16) % 26);
  }
  return text;
}

struct Seed {
  const char* name;
  std::vector<xbase::FieldDef> fields;
  std::vector<xbase::TagDef> tags;
  int records;
  // Fills record i (the new record of an append).
  void (*fill)(xbase::Table& table, int i);
};

void FillWide(xbase::Table& table, int i) {
  (void)table.GetField("NAME").Assign(Scrambled(i, 100));
  (void)table.GetField("N").AssignInt(i * 37 % 11);
}

void FillMixed(xbase::Table& table, int i) {
  (void)table.GetField("WORD").Assign(Scrambled(i, 30));
  (void)table.GetField("WHEN").Assign(i % 3 ? "19990101" : "20240229");
  (void)table.GetField("OK").Assign(i % 2 ? "T" : "F");
  (void)table.GetField("N").AssignInt(i % 4);
}

void FillSmall(xbase::Table& table, int i) {
  (void)table.GetField("NAME").Assign(std::string(1 + i % 7, static_cast<char>('A' + i % 5)));
  (void)table.GetField("N").AssignInt(i * 37 % 11);
}

void FillResults(xbase::Table& table, int i) {
  (void)table.GetField("DATETIME").AssignInt(1700000000 + i);
  (void)table.GetField("MODIFIED").AssignInt(1700000000 + i);
  (void)table.GetField("TAGGED").AssignInt(1700000100 + i);
  (void)table.GetField("SUBJECT").Assign(i < 3 ? "Astronomy" : "Botany");
  (void)table.GetField("SEARCH").Assign("Search " + std::to_string(i % 2 + 1));
  (void)table.GetField("TITLE").Assign("Title " + Scrambled(i, 60));
  (void)table.GetField("URL").Assign("http://127.0.0.1/doc/" + Scrambled(i, 150) + ".html");
  (void)table.GetField("TYPE").Assign(i % 2 ? "D" : "N");
  (void)table.GetField("GATHER").Assign("N");
  (void)table.GetField("STAT").Assign(i % 3 ? "N" : "M");
  (void)table.GetField("VIEWED").Assign(i % 2 ? "Y" : "N");
  (void)table.GetField("CRC").AssignInt(i * 12345);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_table_seeds DIRECTORY\n");
    return 2;
  }
  const std::string out = argv[1];
  std::string scratch = (std::filesystem::temp_directory_path() / "trawl-seeds-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr) return 1;

  const Seed seeds[] = {
      // Keys of 100 bytes: four to a node, so 26 records make three levels.
      {"wide-three-levels",
       {{"NAME", 'C', 100, 0}, {"N", 'N', 5, 0}},
       {{"NAME_TAG", "NAME", "", false, false},
        {"N_TAG", "N", "", false, true},
        {"PART_TAG", "LEFT(NAME,20)", "N > 3", true, false}},
       26,
       FillWide},
      {"mixed-two-levels",
       {{"WORD", 'C', 30, 0}, {"WHEN", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"N", 'N', 3, 0}},
       {{"WORD_TAG", "UPPER(WORD)", "", false, false},
        {"WHEN_TAG", "DTOS(WHEN)+STR(N,3,0)", "OK", false, false}},
       40,
       FillMixed},
      {"small-one-level",
       {{"NAME", 'C', 10, 0}, {"N", 'N', 5, 0}},
       {{"NAME_TAG", "NAME", "", false, false}, {"SOME_TAG", "NAME+STR(N,5,0)", "NAME # 'B'", false, false}},
       12,
       FillSmall},
      {"results-table", results::ResultsFields(), results::ResultsTags(), 6, FillResults},
      {"no-index", {{"NAME", 'C', 10, 0}, {"N", 'N', 5, 0}}, {}, 5, FillSmall},
      {"empty", {{"NAME", 'C', 10, 0}}, {{"NAME_TAG", "NAME", "", false, false}}, 0, FillSmall},
  };
  int status = 0;
  for (const Seed& seed : seeds) {
    const std::string base = scratch + "/" + seed.name;
    std::unique_ptr<xbase::Table> table;
    xbase::Status made = xbase::Table::Create(base, seed.fields, seed.tags, &table);
    for (int i = 0; made.ok() && i < seed.records; ++i) {
      made = table->AppendStart();
      if (made.ok()) seed.fill(*table, i);
      if (made.ok()) made = table->Append();
      if (made.ok() && i % 9 == 4) made = table->Delete();
    }
    if (made.ok()) made = table->Check();
    if (made.ok()) made = table->Close();
    if (!made.ok()) {
      std::fprintf(stderr, "%s: %s\n", seed.name, made.message().c_str());
      status = 1;
      continue;
    }
    const std::string dbf = ReadAll(base + ".DBF");
    const std::string cdx = seed.tags.empty() ? std::string() : ReadAll(base + ".CDX");
    if (dbf.size() > 0xFFFF) {
      std::fprintf(stderr, "%s: the table is too large for a seed\n", seed.name);
      status = 1;
      continue;
    }
    std::ofstream file(out + "/" + seed.name, std::ios::binary | std::ios::trunc);
    file.put(static_cast<char>(dbf.size() & 0xFF));
    file.put(static_cast<char>(dbf.size() >> 8));
    file << dbf << cdx;
    std::printf("%s: %zu bytes of DBF, %zu of CDX, tag depths", seed.name, dbf.size(), cdx.size());
    for (int depth : TagDepths(cdx)) std::printf(" %d", depth);
    std::printf("\n");
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return status;
}
