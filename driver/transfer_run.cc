/*
 * Carries one import or export from command line to exit code. The command line is parsed first,
 * then the database name is split and its files are named, and after that one branch does the
 * work. Failures arrive as exceptions: both handlers turn them into an exit code and a line of
 * text, so the caller gets a result either way.
 */
#include "driver/transfer_run.h"

#include "database/database_names.h"
#include "database/fortune_export.h"
#include "database/import.h"
#include "driver/command_line.h"
#include "driver/print_run.h"
#include "program/fatal_error.h"

namespace quipster {
TransferResult RunTransfer(Program& program,
                           const std::function<void(std::string_view)>& standard_output) {
  try {
    const LinuxOptions options = ParseCommandLine(program);
    SplitDatabaseName(program);
    NameDatabaseFiles(program);
    if (options.import_file) {
      std::optional<ImportFormat> format;
      if (options.format) format = ImportFormatNamed(*options.format);
      // Standard input is read to its end first: nothing changes before all of it is there.
      ImportCounts counts =
          options.import_from_standard_input
              ? ImportTaglines(program, program.files.CopyIntoMemory(0, kStandardInput), format)
              : ImportTaglines(program, *options.import_file, format);
      // The report goes out after the import has returned, so its counts are final.
      standard_output(ImportReportLine(counts) + "\n");
    } else if (options.export_to_standard_output) {
      WriteFortunes(program, standard_output);
    } else if (options.export_file) {
      ExportFortunes(program, *options.export_file);
    }
    return {};
  } catch (const ProgramEnd& end) {
    return {end.exit_code, FailureLine(program)};
  } catch (const IoError& error) {
    return {error.code(), IoErrorLine(program, error)};
  }
}

}  // namespace quipster
