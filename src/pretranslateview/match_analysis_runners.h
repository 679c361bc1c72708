#pragma once
// The two analyses from the project tree: the documents to analyse, the run under the progress
// window and the band report. Each returns the document the report exported (not yet part of
// the project: the caller adds it to the analysed folder), or null when the run was cancelled,
// had nothing to report or the report closed without an export.

#include <memory>
#include <vector>

class wxWindow;

namespace qelt {

class CDataFile;
class CFolder;
class CProjectFile;

// How much of the untranslated text of the documents the project's memories already cover.
std::unique_ptr<CDataFile> run_tm_match_analysis(wxWindow* owner, CProjectFile& project,
                                                 const std::vector<CDataFile*>& files);
std::unique_ptr<CDataFile> analyze_file_tm_matches(wxWindow* owner, CProjectFile& project, CDataFile& file);
// Over the documents of the folder the user ticks.
std::unique_ptr<CDataFile> analyze_folder_tm_matches(wxWindow* owner, CProjectFile& project, const CFolder& folder);

// How repetitive the documents of the folder the user ticks are, translated or not.
std::unique_ptr<CDataFile> run_similarity_analysis(wxWindow* owner, CProjectFile& project, const CFolder& folder);

}  // namespace qelt
