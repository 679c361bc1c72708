/*
 * Runs soffice through the shell and finds what it wrote. Both conversions build an argument
 * string for run_libreoffice, which takes a lock shared by the machine's test processes and
 * records a failure in the running test. They go on whatever it returns, since the failure is
 * recorded by then.
 */
#include "testing/libreoffice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace qelt::testing {
namespace {

// Keeps a path with spaces one shell word; the path itself must hold no single quote.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Held while soffice runs; the lock goes with the descriptor.
class CLibreOfficeTurn {
public:
    // O_CLOEXEC keeps the descriptor out of the programs the shell starts: a process that outlived
    // the run would otherwise go on holding the lock.
    CLibreOfficeTurn() : lock_(::open("/tmp/.qelt-tests-libreoffice.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        // Blocks until the current holder closes its descriptor. If the file could not be opened,
        // the run goes ahead without a turn.
        if (lock_ >= 0) ::flock(lock_, LOCK_EX);
    }
    ~CLibreOfficeTurn() {
        if (lock_ >= 0) ::close(lock_);
    }
    CLibreOfficeTurn(const CLibreOfficeTurn&) = delete;
    CLibreOfficeTurn& operator=(const CLibreOfficeTurn&) = delete;

private:
    int lock_;
};

}  // namespace

bool libreoffice_installed() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

bool run_libreoffice(const std::filesystem::path& folder, const std::string& arguments) {
    const std::string command = "cd " + quoted(folder) + " && soffice -env:UserInstallation=file://" +
                                (folder / "profile").string() + " --headless --norestore " + arguments +
                                " > soffice.log 2>&1";
    int status = 0;
    {
        // The inner scope ends the turn before the log is read and reported.
        CLibreOfficeTurn turn;
        status = std::system(command.c_str());
    }
    if (status == 0) return true;
    ADD_FAILURE() << "soffice " << arguments << " failed:\n" << read_file_bytes(folder / "soffice.log");
    return false;
}

std::string text_seen_by_libreoffice(const TempDir& work, const std::filesystem::path& document) {
    run_libreoffice(work.path(), "--convert-to 'txt:Text (encoded):UTF8' --outdir " + quoted(work / "text") + " " + quoted(document));
    return read_file_bytes(work / "text" / (document.stem().string() + ".txt"));
}

std::filesystem::path csv_saved_by_libreoffice(const TempDir& work, const std::filesystem::path& csv, int columns) {
    // Import: comma, double quote, UTF-8 (76), from line 1, each column as text (format 2).
    std::string import_options = "CSV:44,34,76,1,";
    // Pairs of column number and format joined by slashes: three columns give 1/2/2/2/3/2.
    for (int column = 1; column <= columns; ++column)
        import_options += (column > 1 ? "/" : "") + std::to_string(column) + "/2";
    // Export: the same separators and character set, every text cell quoted.
    const std::string export_options = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false";
    run_libreoffice(work.path(), "--infilter='" + import_options + "' --convert-to '" + export_options + "'" +
                                     " --outdir " + quoted(work / "calc") + " " + quoted(csv));
    return work / "calc" / (csv.stem().string() + ".csv");
}

}  // namespace qelt::testing
