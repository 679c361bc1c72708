#pragma once
// The review file of a document: one comma-separated line per record with its number, source,
// translation, the reviewer's comment and suggestion and whether the record is approved. It
// leaves the project for a spreadsheet and comes back: rows whose number, source and translation
// still match their record bring back the comment, the suggestion and the approval.

#include <filesystem>
#include <string>
#include <vector>

namespace qelt {

class CDataFile;

inline constexpr const char* REVIEW_FILE_CREATE_ERROR = "无法创建文件。";
inline constexpr const char* REVIEW_FILE_WRITE_ERROR = "保存文件出错。";

// The bytes of the file: the UTF-8 byte-order mark, then per record
// "n,source,translation,comment,suggestion,0|1" and a line feed.
std::string review_file_bytes(const CDataFile& file);

// Writes the file in place of `path` (the old file stays whole on failure); an error text, empty
// on success.
std::string export_review_file(const CDataFile& file, const std::filesystem::path& path);

// Takes the comments, suggestions and approvals of the rows that match their records; true when
// any note or flag changed (the file is then marked modified).
bool import_review_rows(CDataFile& file, const std::vector<std::vector<std::string>>& rows);

// Reads the file and imports its rows; `changed` tells whether anything changed. An error text of
// the reader, empty on success; nothing happens for a file without review notes.
std::string import_review_file(CDataFile* file, const std::filesystem::path& path, bool& changed);

}  // namespace qelt
