/*
 * Builds the model of a presentation by following relationships from the main document to its
 * slides, and from those to notes, layouts, masters and themes. The drawing content of each slide,
 * layout and master is then sorted into typed records that point back into the part's XML tree, so
 * the parts must stay alive as long as the records. Layouts, masters and themes are cached by part
 * name and shared through plain pointers, while slides and their notes have one owner. Readers
 * return an error text, empty on success. A number error also sets a flag on the presentation,
 * which ends the load wherever it arose.
 */
#include "office/powerpoint/pptx_presentation.h"

#include "office/xml_text.h"

#include <utility>

namespace qelt {

namespace {

// Reads a record for `child` with `reader` and, on success, appends it as the item of kind
// `Kind` to `items`; the record is dropped on an error.
template <std::size_t Kind, typename Record, typename Items>
std::string append_record(Items& items, const XML_NODE& child, std::string (*reader)(Record&)) {
    // The node is set before the call because the readers start from record.node. `Kind` picks the
    // variant's alternative by position, so it has to follow the order in which the item type
    // declares them.
    Record record;
    record.node = &child;
    std::string error = reader(record);
    if (error.empty()) items.emplace_back(std::in_place_index<Kind>, std::move(record));
    return error;
}

// Reads a "p:sldSz" or "p:notesSz" into `size` when both dimensions are positive; false when one
// of them is not a number.
bool read_size(const XML_NODE& element, PPT_SIZE& size) {
    const XML_ATTRIBUTE* cx = find_xml_attribute(element, "cx");
    const XML_ATTRIBUTE* cy = find_xml_attribute(element, "cy");
    // A missing dimension is no error and leaves the size as it was, as does a zero or negative
    // one: cx="9144000" with cy="6858000" is stored, cx="0" changes nothing, and cx="wide" returns
    // false.
    if (cx == nullptr || cy == nullptr) return true;
    const std::optional<std::int32_t> width = parse_int32(cx->value);
    const std::optional<std::int32_t> height = parse_int32(cy->value);
    if (!width || !height) return false;
    if (*width > 0 && *height > 0) size = {*width, *height};
    return true;
}

// Calls `visit(kind, id, relationship)` for every relationship of the part, in Id order; a part
// without a folder or without a relationships part has none.
template <typename Visit>
void visit_relationships(const CZipArchive& archive, std::string_view part_name, Visit visit) {
    if (part_name.find('/') == std::string_view::npos) return;
    RELATIONSHIP_MAP relationships;
    read_relationships(archive, relationships, relationships_part_name(part_name));
    for (const auto& [id, relationship] : relationships) {
        const std::string_view kind = relationship_kind(relationship.type);
        if (!kind.empty()) visit(kind, id, relationship);
    }
}

// A part that failed to load is destroyed here and not remembered, so the next request for it
// loads again. The returned pointer stays valid while the cache grows, since the part sits on the
// heap behind a unique_ptr.
template <typename Part>
Part* cached_part(PPT_PART_CACHE<Part>& cache, std::string_view part_name, std::unique_ptr<Part> part,
                  bool loaded) {
    if (!loaded) return nullptr;
    return cache.emplace(std::string(part_name), std::move(part)).first->second.get();
}

}  // namespace

// The root is set without looking at its name; the loaders check that it is the element they
// expect.
bool CPptxSlidePart::read(std::string_view part_name, bool keep_spaces) {
    if (!read_part(head, presentation->archive(), part_name, keep_spaces)) return false;
    head.root = &head.document.root();
    return true;
}

std::string CPptxSlidePart::read_common_data(const XML_NODE& element) {
    // This node also serves as the mark that slide data was seen, which the loaders test when they
    // meet another "p:cSld".
    common.node = &element;
    std::string error = read_common_slide_data(common);
    // The loaders return only true or false, so the number error is passed on through this flag. A
    // layout or master reached from a slide sets it as well.
    if (error == kPptxNumberError) presentation->bad_number = true;
    return error;
}

// Slides and notes keep the blanks of their texts, unlike layouts and masters. The content is read
// first, and relationships are followed only for a part that was accepted.
bool CPptxSlide::load(std::string_view part_name) {
    if (!read(part_name, true) || !read_root().empty()) return false;
    const std::string_view folder = part_folder(head.name);
    visit_relationships(presentation->archive(), head.name,
                        [&](std::string_view type, const std::string& id, const RELATIONSHIP& relationship) {
                            const std::string target = resolve_part_path(folder, relationship.target);
                            // Notes take nothing but their master. Their relationship back to the
                            // slide is ignored, so loading goes from slide to notes and stops
                            // there.
                            if (kind == PPT_PART_KIND::notes) {
                                if (type == "notesMaster") notes_master = presentation->get_master(target);
                                return;
                            }
                            if (type == "notesSlide") {
                                notes = std::make_unique<CPptxSlide>(presentation, PPT_PART_KIND::notes, id);
                                if (!notes->load(target)) {
                                    // Like a slide that cannot be read, it makes the package damaged.
                                    presentation->archive().mark_damaged(target);
                                    notes.reset();
                                }
                            } else if (type == "slideLayout") {
                                // This is null when the layout cannot be loaded; the slide itself
                                // still counts as loaded.
                                layout = presentation->get_layout(target);
                            } else if (type == "diagramDrawing" || type == "image" || type == "chart" || type == "video" ||
                                       type == "sound") {
                                // The kind is part of the key, so a later lookup by Id finds a
                                // target only under the kind it was declared with.
                                media.try_emplace({std::string(type), id}, target);
                            } else if (type == "hyperlink") {
                                // The target is kept as written, because a hyperlink often leads
                                // out of the package and putting the folder before it would spoil
                                // the address.
                                media.try_emplace({std::string(type), id}, relationship.target);
                            }
                        });
    return true;
}

std::string CPptxSlide::read_root() {
    const XML_NODE& root = head.document.root();
    // The caller tests only whether the text is empty. A root of the right name without "p:cSld"
    // is accepted and leaves common.node null.
    if (root.name != (kind == PPT_PART_KIND::notes ? "p:notes" : "p:sld")) return "slide not found.";
    head.root = &root;
    for (const XML_NODE& child : root.children) {
        if (child.name == "p:cSld") {
            // Repeated slide data fails the slide, while a layout or master merely stops reading
            // there.
            if (common.node != nullptr) return "Multiple slide data.\n";
            if (std::string error = read_common_data(child); !error.empty()) return error;
        } else if (child.name == "p:clrMapOvr" && color_map_override == nullptr &&
                   find_xml_child(child, "a:masterClrMapping") == nullptr) {
            // Kept only when it really overrides: "a:masterClrMapping" says that the master's
            // colors apply, which a null pointer expresses here.
            color_map_override = &child;
        }
    }
    return {};
}

bool CPptxSlideLayout::load(std::string_view part_name) {
    // The order matters: head.root is set only once read has succeeded.
    if (!read(part_name, false) || head.root->name != "p:sldLayout") return false;
    for (const XML_NODE& child : head.root->children) {
        if (child.name == "p:cSld") {
            // A second slide data ends the layout here: what follows it is not read.
            if (common.node != nullptr) return true;
            if (!read_common_data(child).empty()) return false;
        } else if (child.name == "p:clrMapOvr" && color_map_override == nullptr) {
            color_map_override = &child;
        }
    }
    // Reached only with at most one "p:cSld". The early return above skips the relationships too,
    // which leaves such a layout without master, media and theme override.
    const std::string_view folder = part_folder(part_name);
    visit_relationships(presentation->archive(), part_name,
                        [&](std::string_view type, const std::string& id, const RELATIONSHIP& relationship) {
                            const std::string target = resolve_part_path(folder, relationship.target);
                            if (type == "slideMaster") {
                                // Slides that share a layout also share this master, since the
                                // layout is loaded once and keeps the pointer.
                                master = presentation->get_master(target);
                            } else if (type == "image" || type == "chart" || type == "video" || type == "sound") {
                                media.try_emplace({std::string(type), id}, target);
                            } else if (type == "themeOverride") {
                                theme_override = presentation->get_theme_override(target);
                            }
                        });
    return true;
}

bool CPptxSlideMaster::load(std::string_view part_name) {
    // Slide masters and notes masters go through the same loader and the same cache; only the root
    // name tells them apart.
    if (!read(part_name, false) || (head.root->name != "p:sldMaster" && head.root->name != "p:notesMaster"))
        return false;
    for (const XML_NODE& child : head.root->children) {
        if (child.name == "p:cSld") {
            if (common.node != nullptr) return true;
            if (!read_common_data(child).empty()) return false;
        } else if (child.name == "p:txStyles") {
            for (const XML_NODE& style : child.children) {
                if (style.name != "p:titleStyle" && style.name != "p:bodyStyle" && style.name != "p:otherStyle")
                    continue;
                // The key is the name without "p:", so "p:titleStyle" is found as "titleStyle".
                // When a style occurs twice, the first one is kept with its levels.
                const auto [entry, inserted] = text_styles.try_emplace(std::string(style.name.substr(2)));
                if (!inserted) continue;
                entry->second.node = &style;
                // Levels keep their prefix in the key, such as "a:lvl1pPr", and point at the node.
                // Text between the elements is left out.
                for (const XML_NODE& level : style.children)
                    if (level.is_element()) entry->second.levels.try_emplace(std::string(level.name), &level);
            }
        } else if (child.name == "p:clrMap") {
            // Here the last "p:clrMap" wins, in contrast to the styles above.
            color_map = &child;
        }
    }
    const std::string_view folder = part_folder(part_name);
    visit_relationships(presentation->archive(), part_name,
                        [&](std::string_view type, const std::string& id, const RELATIONSHIP& relationship) {
                            const std::string target = resolve_part_path(folder, relationship.target);
                            if (type == "theme") {
                                theme = presentation->get_theme(target);
                            } else if (type == "image" || type == "chart") {
                                media.try_emplace({std::string(type), id}, target);
                            }
                        });
    return true;
}

bool CPptxTableStyles::load(const CZipArchive& archive, std::string_view part_name) {
    // The table styles are filled once. A first part that was read but held no styles still blocks
    // a second, because read_part refuses a head that already has bytes.
    if (!styles.empty() || !read_part(head, archive, part_name)) return false;
    const XML_NODE& root = head.document.root();
    if (root.name != "a:tblStyleLst") return false;
    head.root = &root;
    for (const XML_NODE& style : root.children) {
        if (style.name != "a:tblStyle") continue;
        // Tables refer to a style by this id, so one without it could not be looked up.
        if (const XML_ATTRIBUTE* id = find_xml_attribute(style, "styleId"))
            styles.try_emplace(std::string(id->value), &style);
    }
    return true;
}

// The name is already resolved, so slides that name the same layout reach one object.
CPptxSlideLayout* CPptxPresentation::get_layout(std::string_view part_name) {
    if (const auto found = layouts.find(part_name); found != layouts.end()) return found->second.get();
    auto layout = std::make_unique<CPptxSlideLayout>(this);
    // The load is a statement of its own because the order in which function arguments are
    // evaluated is not fixed: beside std::move(layout) in one call, the pointer might be emptied
    // first.
    const bool loaded = layout->load(part_name);
    return cached_part(layouts, part_name, std::move(layout), loaded);
}

// Called from layouts for slide masters and from notes for notes masters. Null means that the part
// could not be loaded as either.
CPptxSlideMaster* CPptxPresentation::get_master(std::string_view part_name) {
    if (const auto found = masters.find(part_name); found != masters.end()) return found->second.get();
    auto master = std::make_unique<CPptxSlideMaster>(this);
    const bool loaded = master->load(part_name);
    return cached_part(masters, part_name, std::move(master), loaded);
}

COoxmlPart* CPptxPresentation::get_theme(std::string_view part_name) {
    if (const auto found = themes.find(part_name); found != themes.end()) return found->second.get();
    auto theme = std::make_unique<COoxmlPart>();
    const bool loaded = theme->load(archive(), part_name);
    return cached_part(themes, part_name, std::move(theme), loaded);
}

// Overrides have a cache apart from the themes, so a part asked for in both roles is loaded once
// for each.
COoxmlPart* CPptxPresentation::get_theme_override(std::string_view part_name) {
    if (const auto found = theme_overrides.find(part_name); found != theme_overrides.end())
        return found->second.get();
    auto theme = std::make_unique<COoxmlPart>();
    const bool loaded = theme->load(archive(), part_name);
    return cached_part(theme_overrides, part_name, std::move(theme), loaded);
}

// The list receives views into the presentation part's tree, so it must be used while `head` is
// unchanged. Its order is that of the document and decides the order of the slides; the
// relationship map is sorted by Id and could put "rId10" before "rId2".
void CPptxPresentation::read_root_children(std::vector<std::pair<std::string_view, std::string_view>>& slide_list) {
    for (const XML_NODE& child : head.root->children) {
        if (child.name == "p:sldSz" || child.name == "p:notesSz") {
            // A bad number only sets the flag here; the caller tests it after all children were
            // read.
            if (!read_size(child, child.name == "p:sldSz" ? slide_size : notes_size)) bad_number = true;
        } else if (child.name == "p:sldIdLst") {
            for (const XML_NODE& entry : child.children) {
                if (entry.name != "p:sldId") continue;
                const XML_ATTRIBUTE* id = find_xml_attribute(entry, "id");
                const XML_ATTRIBUTE* relationship = find_xml_attribute(entry, "r:id");
                // The first value is the slide's own id, the second the key into the
                // presentation's relationships; an entry that lacks one of them is passed over.
                if (id != nullptr && relationship != nullptr) slide_list.emplace_back(id->value, relationship->value);
            }
        } else if (child.name == "p:defaultTextStyle") {
            default_text_style.node = &child;
            for (const XML_NODE& level : child.children) default_text_style.children.push_back(&level);
        }
    }
}

bool CPptxPresentation::load_slides(const std::vector<std::pair<std::string_view, std::string_view>>& slide_list,
                                    std::string_view folder) {
    for (const auto& [id, relationship_id] : slide_list) {
        const auto relationship = relationships.find(std::string(relationship_id));
        // An Id without a relationship names no part, so the entry is skipped without marking the
        // package.
        if (relationship == relationships.end()) continue;
        auto slide = std::make_unique<CPptxSlide>(this, PPT_PART_KIND::slide, std::string(id));
        std::string part_name(folder);
        part_name += relationship->second.target;
        // The flag has to be tested before this result, because a bad number in a layout or master
        // leaves the slide itself loaded.
        const bool loaded = slide->load(part_name);
        // A number that cannot be read ends the whole load, like an error nobody catches.
        if (bad_number) return false;
        if (loaded) {
            slides.push_back(std::move(slide));
            continue;
        }
        // The presentation goes on without it, but its text would be missing from the document
        // and from its export: the package counts as damaged, which refuses it.
        archive().mark_damaged(part_name);
    }
    // True does not promise a slide: when all entries were skipped or failed, the caller finds the
    // list empty.
    return true;
}

bool CPptxPresentation::load(const COoxmlPackage& owner, std::string_view part_name) {
    // A presentation loads once; later calls leave the first result as it is.
    if (!slides.empty() || head.root != nullptr) return false;
    package = &owner;
    if (!read_part(head, archive(), part_name)) return false;
    if (head.document.root().name != "p:presentation") return false;
    head.root = &head.document.root();
    // The part name stays empty: the presentation is found through the package, not by name.
    head.name.clear();
    std::vector<std::pair<std::string_view, std::string_view>> slide_list;
    read_root_children(slide_list);
    // The tests run from left to right, so the relationships are read only when there are slides
    // to find with them and the name has a folder to find them in.
    if (bad_number || slide_list.empty() || part_name.find('/') == std::string_view::npos ||
        !read_relationships(archive(), relationships, relationships_part_name(part_name)))
        return false;
    const std::string_view folder = part_folder(part_name);
    // Some slides may be missing, but at least one has to load.
    if (!load_slides(slide_list, folder) || slides.empty()) return false;
    // Table styles are optional, so the result of their load is not looked at and the presentation
    // counts as loaded without them.
    for (const auto& [id, relationship] : relationships) {
        if (relationship_kind(relationship.type) != "tableStyles") continue;
        table_styles.load(archive(), std::string(folder) + relationship.target);
    }
    return true;
}

bool CPptxPackage::load_presentation() {
    if (package.relationships.empty()) return false;
    for (const auto& [id, relationship] : package.relationships) {
        if (relationship_kind(relationship.type) != "officeDocument") continue;
        // A second relationship of this kind makes the result false, since a presentation that has
        // slides refuses to load again.
        if (!presentation.load(package, relationship.target)) return false;
    }
    return true;
}

void open_pptx_package(CPptxPackage& package, const std::uint8_t* data, std::size_t size) {
    // The result is dropped: what the caller can go by is the state left in the package, such as
    // its slides and the archive's fault.
    if (open_ooxml_package(package.package, data, size)) package.load_presentation();
}

// Works in two passes: the first reads the children into items, the second indexes the
// placeholders of the finished trees. An error in a shape tree ends it at once and so fails the
// slide, layout or master.
std::string read_common_slide_data(PPT_COMMON_SLIDE_DATA& data) {
    for (const XML_NODE& child : data.node->children) {
        if (child.name == "p:spTree") {
            if (std::string error = append_record<0>(data.items, child, read_shape_tree); !error.empty()) return error;
        } else if (child.name == "p:bg") {
            // The result can be ignored because read_background has no failing path.
            append_record<1>(data.items, child, read_background);
        }
    }
    fit_items(data.items);
    // The index stores addresses of shapes inside the items. It is built after the last change to
    // them, since adding an item or trimming the container could move what it holds.
    for (const PPT_SLIDE_DATA_ITEM& item : data.items) {
        if (const auto* tree = std::get_if<PPT_SHAPE_TREE>(&item))
            if (std::string error = index_placeholders(data, *tree); !error.empty()) return error;
    }
    return {};
}

// Only shapes directly in the tree are indexed, not those inside groups or fallbacks. The first
// shape wins for a key: with two "body" placeholders of idx 1 and 2, the type leads to the first
// and each idx to its own shape.
std::string index_placeholders(PPT_COMMON_SLIDE_DATA& data, const PPT_SHAPE_TREE& tree) {
    for (const PPT_SHAPE_TREE_ITEM& item : tree.items) {
        const auto* shape = std::get_if<DML_SHAPE>(&item);
        if (shape == nullptr) continue;
        const DML_NONVISUAL_PROPERTIES* properties = nullptr;
        // The loop stops at the first properties found; when there are none, the last failed
        // std::get_if leaves the pointer null.
        for (const DML_SHAPE_ITEM& part : shape->items)
            if ((properties = std::get_if<DML_NONVISUAL_PROPERTIES>(&part)) != nullptr) break;
        if (properties == nullptr) continue;
        if (properties->type()) data.placeholders_by_type.try_emplace(std::string(*properties->type()), shape);
        if (properties->idx()) {
            const std::optional<std::uint32_t> idx = parse_uint32(*properties->idx());
            // This exact text matters, since read_common_data compares with it to set the
            // presentation's flag.
            if (!idx) return std::string(kPptxNumberError);
            data.placeholders_by_idx.try_emplace(*idx, shape);
        }
        // Independent of type and idx: a shape that is no placeholder is still found by its id.
        if (properties->id()) {
            const std::optional<std::uint32_t> id = parse_uint32(*properties->id());
            if (!id) return std::string(kPptxNumberError);
            data.shapes_by_id.try_emplace(*id, shape);
        }
    }
    return {};
}

// Items keep the order of the document, which is also the order in which shapes are painted, back
// to front. Elements of other names leave `error` empty and are passed over.
std::string read_shape_tree(PPT_SHAPE_TREE& tree) {
    for (const XML_NODE& child : tree.node->children) {
        std::string error;
        // A connector is stored as an ordinary shape; its node's name still tells the two apart.
        if (child.name == "p:sp" || child.name == "p:cxnSp") {
            error = append_record<0>(tree.items, child, read_shape);
        } else if (child.name == "p:grpSp") {
            error = append_record<1>(tree.items, child, read_group_shape);
        } else if (child.name == "p:pic") {
            error = append_record<2>(tree.items, child, read_picture);
        } else if (child.name == "p:graphicFrame") {
            error = append_record<3>(tree.items, child, read_graphic_frame);
        } else if (child.name == "p:grpSpPr") {
            error = append_record<4>(tree.items, child, read_group_properties);
        } else if (child.name == "mc:AlternateContent") {
            error = append_record<5>(tree.items, child, read_shape_alternate_content);
        }
        if (!error.empty()) return error;
    }
    fit_items(tree.items);
    return {};
}

// Groups nest through append_record, which calls this reader again for an inner "p:grpSp". An
// error at any depth is handed up unchanged to the slide data.
std::string read_group_shape(PPT_GROUP_SHAPE& group) {
    for (const XML_NODE& child : group.node->children) {
        std::string error;
        if (child.name == "p:grpSpPr") {
            // The numbers belong to the group's own item type: the group properties are
            // alternative 0 here but 4 in a shape tree, so they cannot be copied from one reader
            // to the other.
            error = append_record<0>(group.items, child, read_group_properties);
        } else if (child.name == "p:sp" || child.name == "p:cxnSp") {
            error = append_record<1>(group.items, child, read_shape);
        } else if (child.name == "p:pic") {
            error = append_record<2>(group.items, child, read_picture);
        } else if (child.name == "p:grpSp") {
            error = append_record<3>(group.items, child, read_group_shape);
        } else if (child.name == "mc:AlternateContent") {
            error = append_record<4>(group.items, child, read_shape_alternate_content);
        }
        if (!error.empty()) return error;
    }
    fit_items(group.items);
    return {};
}

std::string read_picture(PPT_PICTURE& picture) {
    for (const XML_NODE& child : picture.node->children) {
        // Only the shape properties are turned into records; the picture's other children remain
        // reachable through its node.
        if (child.name != "p:spPr") continue;
        DML_SHAPE_PROPERTIES properties;
        properties.node = &child;
        if (std::string error = read_shape_properties(properties); !error.empty()) return error;
        picture.properties.push_back(std::move(properties));
    }
    fit_items(picture.properties);
    return {};
}

std::string read_graphic_frame(PPT_GRAPHIC_FRAME& frame) {
    for (const XML_NODE& child : frame.node->children) {
        if (child.name == "p:xfrm") {
            // The frame's position is kept as a bare node and cannot fail here, while the graphic
            // below is read in full and can.
            frame.items.emplace_back(std::in_place_index<0>, &child);
        } else if (child.name == "a:graphic") {
            if (std::string error = append_record<1>(frame.items, child, read_graphic); !error.empty()) return error;
        }
    }
    fit_items(frame.items);
    return {};
}

// Returns an empty text in all cases; the string result is there so that append_record can take it
// like the other readers.
std::string read_group_properties(XML_NODE_GROUP& properties) {
    for (const XML_NODE& child : properties.node->children)
        if (child.name == "a:xfrm") properties.children.push_back(&child);
    fit_items(properties.children);
    return {};
}

// Keeps a pointer to whichever form the background has, its own properties or a reference into the
// theme, and leaves telling them apart to the user of the node.
std::string read_background(XML_NODE_GROUP& background) {
    for (const XML_NODE& child : background.node->children)
        if (child.name == "p:bgPr" || child.name == "p:bgRef") background.children.push_back(&child);
    fit_items(background.children);
    return {};
}

std::string read_shape_alternate_content(PPT_ALTERNATE_CONTENT& content) {
    for (const XML_NODE& child : content.node->children) {
        // "mc:Choice" holds markup that a reader must know by its namespace, while the fallback is
        // written for those that do not, so only the fallback is taken.
        if (child.name != "mc:Fallback") continue;
        PPT_FALLBACK fallback;
        fallback.node = &child;
        // An error drops the whole alternate content, not just this fallback, because the record
        // above it is then not appended either.
        if (std::string error = read_shape_fallback(fallback); !error.empty()) return error;
        content.fallbacks.push_back(std::move(fallback));
    }
    fit_items(content.fallbacks);
    return {};
}

// Here the picture is alternative 0 and the shape 1, the reverse of their order in trees and
// groups. Other children, such as a group, are passed over.
std::string read_shape_fallback(PPT_FALLBACK& fallback) {
    for (const XML_NODE& child : fallback.node->children) {
        std::string error;
        if (child.name == "p:pic") {
            error = append_record<0>(fallback.items, child, read_picture);
        } else if (child.name == "p:sp") {
            error = append_record<1>(fallback.items, child, read_shape);
        }
        if (!error.empty()) return error;
    }
    fit_items(fallback.items);
    return {};
}

}  // namespace qelt
