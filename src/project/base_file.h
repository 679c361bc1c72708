#pragma once
// The tree of a project: folders holding documents (data files and alignment files), each node
// with its entry in the project file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qelt {

class CFolder;
class CProjectFile;

enum NODE_KIND : std::uint16_t {
    NODE_FOLDER = 0,
    NODE_DATA_FILE = 1,
    NODE_ALIGN_FILE = 2,
};

class CBaseFile {
public:
    virtual ~CBaseFile() = default;
    CBaseFile(const CBaseFile&) = delete;
    CBaseFile& operator=(const CBaseFile&) = delete;

    const char16_t* get_name() const { return name.c_str(); }
    // Reads the node's entry from a project image at the position, advancing it; false on any
    // failure, after which the node holds a partial state and must be dropped.
    virtual bool read(const CProjectFile& project, const char* data, std::size_t size, std::size_t& position) = 0;
    // Writes the node's entry as the project is being written; false when a write fails.
    virtual bool write(const CProjectFile& project, std::FILE* stream) const = 0;
    // A deep copy of a document, or null (folders are not cloned).
    virtual std::unique_ptr<CBaseFile> clone() const { return nullptr; }
    virtual void clear_modified() { modified = false; }
    virtual bool is_modified() const { return modified; }

    std::u16string name;
    NODE_KIND kind;
    CFolder* parent = nullptr;  // not owned; null for the root
    bool modified = false;

protected:
    explicit CBaseFile(NODE_KIND kind) : kind(kind) {}
};

class CFolder final : public CBaseFile {
public:
    // The child count is stored as a u16.
    static constexpr std::size_t max_children = 0xFFFF;
    // Nesting deeper than this is refused, so a crafted file cannot exhaust the stack.
    static constexpr int max_depth = 256;

    CFolder() : CBaseFile(NODE_FOLDER) {}
    explicit CFolder(std::u16string folder_name) : CFolder() { name = std::move(folder_name); }

    bool read(const CProjectFile& project, const char* data, std::size_t size, std::size_t& position) override;
    bool write(const CProjectFile& project, std::FILE* stream) const override;
    void clear_modified() override;
    bool is_modified() const override;

    // Appends a child and becomes its parent; false (the child is dropped) when the folder is full.
    bool add_child(std::unique_ptr<CBaseFile> child);

    std::vector<std::unique_ptr<CBaseFile>> children;

private:
    bool read_nested(const CProjectFile& project, const char* data, std::size_t size, std::size_t& position,
                     int depth);
};

}  // namespace qelt
