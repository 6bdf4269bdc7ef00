/*
 * Decides from last-write times whether the compiled files are out of date, and moves their times
 * forward when they should count as fresh. Both rest on one strict comparison, so a compiled file
 * dated exactly like its source is fresh.
 */
#include "database/freshness.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace quipster {
namespace {

// A missing compiled file is tested first, so it gives true even without a source; a missing
// source alone gives false.
bool NewerThan(std::optional<FileTime> source, std::optional<FileTime> compiled) {
  if (!compiled) return true;
  return source && *source > *compiled;
}

}  // namespace

bool SourceIsNewer(Program& program) {
  FileSystem& files = program.files;
  std::optional<FileTime> source = files.LastWriteTime(program.names.SourceFile);
  return NewerThan(source, files.LastWriteTime(program.names.LineFile)) ||
         NewerThan(source, files.LastWriteTime(program.names.IndexFile));
}

void LeaveCompiledFresh(Program& program, std::optional<FileTime> source_time) {
  FileSystem& files = program.files;
  std::optional<FileTime> source =
      source_time ? source_time : files.LastWriteTime(program.names.SourceFile);
  if (!source) return;
  for (const std::string* name : {&program.names.LineFile, &program.names.IndexFile}) {
    std::optional<FileTime> compiled = files.LastWriteTime(*name);
    if (compiled && *compiled < *source && !files.SetLastWriteTime(*name, *source)) {
      throw IoError(FileSystem::ErrorCode(errno), "set the time of", *name, std::strerror(errno));
    }
  }
}

}  // namespace quipster
