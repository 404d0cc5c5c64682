// lwoinfo.cpp - loads an LWO2 object file exactly as the show does (read,
// parse, assemble; no GL) and prints what came out: the chunks as the parse
// walked them (recorded by that same load), the parsed lists and the faces by
// vertex count, or with --json every assembled face.
//
// The loader's own diagnostics (SURF lengths, skipped maps) go to standard
// output in the program; here they are caught and shown apart, so that --json
// output stays pure JSON. A file that fails to load: one line on stderr, exit 1.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/lwo_model.h"

namespace {


// Runs `work` with standard output caught in a temporary file; returns what it wrote.
template <typename Work>
std::string CatchStdout(Work work) {
  std::fflush(stdout);
  std::FILE* sink = std::tmpfile();
  const int saved = dup(1);
  if (sink == nullptr || saved < 0) {
    work();
    return {};
  }
  dup2(fileno(sink), 1);
  struct Restore {
    std::FILE* sink;
    int saved;
    ~Restore() {
      std::fflush(stdout);
      dup2(saved, 1);
      close(saved);
    }
  };
  {
    Restore restore{sink, saved};
    work();
  }
  std::string text;
  std::rewind(sink);
  char block[4096];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, sink)) > 0) text.append(block, got);
  std::fclose(sink);
  return text;
}

std::string Printable(const char* chars, std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(chars[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out.push_back(static_cast<char>(c));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// %.9g reads back to the same float; JSON has no NaN or infinity: null.
void PutFloat(std::string* out, float value) {
  if (!std::isfinite(value)) {
    *out += "null";
    return;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  *out += text;
}

void PrintJson(const LwoModel& model, const std::vector<ChunkRecord>& chunks, const std::string& diagnostics) {
  std::string out = "{\"faces\":[";
  out.reserve(model.faces.size() * 120);
  for (std::size_t f = 0; f < model.faces.size(); ++f) {
    const MeshFace& face = model.faces[f];
    if (f > 0) out += ',';
    out += "{\"vertexCount\":" + std::to_string(face.vertexCount) + ",\"positions\":[";
    for (std::size_t j = 0; j < face.positions.size(); ++j) {
      const Point3& p = face.positions[j];
      out += j > 0 ? ",[" : "[";
      PutFloat(&out, p.x);
      out += ',';
      PutFloat(&out, p.y);
      out += ',';
      PutFloat(&out, p.z);
      out += ']';
    }
    out += "],\"texCoords\":[";
    for (std::size_t j = 0; j < face.texCoords.size(); ++j) {
      out += j > 0 ? ",[" : "[";
      PutFloat(&out, face.texCoords[j].u);
      out += ',';
      PutFloat(&out, face.texCoords[j].v);
      out += ']';
    }
    out += "]}";
  }
  out += "],\"chunks\":[";
  for (std::size_t c = 0; c < chunks.size(); ++c) {
    if (c > 0) out += ',';
    out += "{\"offset\":" + std::to_string(chunks[c].offset) +
           ",\"id\":" + JsonString(std::string(chunks[c].id.chars, 4)) +
           ",\"length\":" + std::to_string(static_cast<std::uint32_t>(chunks[c].length)) + "}";
  }
  out += "],\"diagnostics\":" + JsonString(diagnostics) + "}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

void PrintText(const char* path, const LwoModel& model, const std::vector<ChunkRecord>& chunks,
               const std::string& diagnostics) {
  const LwoParser& p = model.parser;
  std::printf("%s: %zu bytes, FORM length %d\n", path, p.bytes.size(), model.formLength);
  std::printf("chunks (%zu):\n", chunks.size());
  static const char* const kHandlers[] = {"skipped", "skipped", "points", "skipped", "polygons",
                                          "skipped", "surface, skipped", "vertex map",
                                          "disc vertex map"};
  for (const ChunkRecord& row : chunks) {
    const char* handler = row.kind >= 0 && row.kind <= 8 ? kHandlers[row.kind] : "unknown, skipped";
    std::printf("  %10d  %s  length %10u  %s", row.offset, Printable(row.id.chars, 4).c_str(),
                static_cast<std::uint32_t>(row.length), handler);
    if (row.next != row.offset + 8 + row.length) std::printf("  (parse went on at %d)", row.next);
    std::printf("\n");
  }
  std::printf("lists:\n");
  for (std::size_t i = 0; i < p.pointLists.size(); ++i) {
    std::printf("  point list %zu: %zu points\n", i, p.pointLists[i].points.size());
  }
  for (std::size_t i = 0; i < p.polygonLists.size(); ++i) {
    std::printf("  polygon list %zu: %zu polygons, %zu point indices\n", i, p.polygonLists[i].counts.size(),
                p.polygonLists[i].indices.size());
  }
  for (std::size_t i = 0; i < p.vertexMaps.size(); ++i) {
    std::printf("  vertex map %zu: \"%s\", dimension %u, %zu entries\n", i,
                Printable(p.vertexMaps[i].name.data(), p.vertexMaps[i].name.size()).c_str(),
                p.vertexMaps[i].dimension, p.vertexMaps[i].entries.size());
  }
  for (std::size_t i = 0; i < p.discVertexMaps.size(); ++i) {
    std::printf("  disc vertex map %zu: \"%s\", dimension %u, %zu entries\n", i,
                Printable(p.discVertexMaps[i].name.data(), p.discVertexMaps[i].name.size()).c_str(),
                p.discVertexMaps[i].dimension, p.discVertexMaps[i].entries.size());
  }
  std::map<std::int32_t, std::size_t> byCount;
  std::size_t coords = 0;
  for (const MeshFace& face : model.faces) {
    ++byCount[face.vertexCount];
    coords += face.texCoords.size();
  }
  std::printf("faces: %zu (%zu texture coordinates)\n", model.faces.size(), coords);
  for (const auto& [count, faces] : byCount) {
    std::printf("  %d vertices: %zu%s\n", count, faces,
                count == 3 || count == 4 ? "" : "  (not drawn)");
  }
  if (!diagnostics.empty()) {
    std::printf("loader output: \"%s\"\n", Printable(diagnostics.data(), diagnostics.size()).c_str());
  }
}

int Usage() {
  std::fprintf(stderr, "usage: lwoinfo [--json] FILE.lwo\n");
  return 2;
}

}  // namespace

// The loaded model, left to the end of the process.
LwoModel* g_keptModel = nullptr;

int main(int argc, char** argv) {
  bool json = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (path == nullptr && argv[i][0] != '-') {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();

  std::unique_ptr<LwoModel> model;
  std::vector<ChunkRecord> chunks;
  std::string failure;
  const std::string diagnostics = CatchStdout([&] {
    try {
      model = std::make_unique<LwoModel>(path, &chunks);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  });
  if (!failure.empty() || !model) {
    const bool missing = diagnostics.find("nie ma go!!!") != std::string::npos;
    std::fprintf(stderr, "lwoinfo: %s: %s\n", path,
                 missing ? "cannot open the file" : failure.c_str());
    return 1;
  }
  if (json) {
    PrintJson(*model, chunks, diagnostics);
  } else {
    PrintText(path, *model, chunks, diagnostics);
  }
  // The process ends here: its memory goes back whole, faster than the model
  // could give it back block by block. Kept reachable, so it is no leak.
  g_keptModel = model.release();
  return 0;
}
