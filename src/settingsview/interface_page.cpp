/*
 * Builds the page with the font scale slider and the grid that pairs each language with a font.
 * The grid's cells reach the settings through the data interface: get_value hands out a language's
 * choice as four bytes, and set_value decodes the edited index and stores the face straight away
 * through choose_font. load_font_choices has to follow construction, since it fills the choices
 * that run parallel to the rows. The slider only moves the label until commit, which also gathers
 * whether a font was changed.
 */
#include "settingsview/interface_page.h"

#include "base/settings_store.h"
#include "grid/wx_text.h"
#include "settingsview/general_options.h"
#include "settingsview/interface_fonts.h"
#include "settingsview/language_list_view.h"
#include "text/language_support.h"

#include <wx/fontenum.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <iterator>

namespace qelt {
namespace {

enum FONT_COLUMN : std::uint32_t { COLUMN_MARK = 1, COLUMN_LANGUAGE = 2, COLUMN_FONT = 3 };

wxString scale_text(int scale) { return wxString::Format("%d%%", scale); }

// Labels sit one place behind the faces, so a label's position is the choice number: with faces A
// and B, position 2 is B.
std::vector<std::u16string> font_labels(const std::vector<std::u16string>& faces) {
    std::vector<std::u16string> labels = {default_font_label};
    labels.insert(labels.end(), faces.begin(), faces.end());
    return labels;
}

}  // namespace

std::vector<std::u16string> installed_font_faces() {
    std::vector<std::u16string> faces;
    for (const wxString& face : wxFontEnumerator::GetFacenames())
        faces.push_back(grid::from_wx(face));
    return listed_font_faces(std::move(faces));
}

std::optional<std::u16string> CFontListView::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                            const void* record, bool) {
    if (!record)
        return std::nullopt;
    if (column_id != COLUMN_LANGUAGE)
        return std::u16string(default_font_label);
    const char16_t* name = get_language_name(*static_cast<const std::uint16_t*>(record));
    return name ? std::optional<std::u16string>(name) : std::nullopt;
}

std::optional<grid::CELL_VALUE> CFontListView::CDataInterface::get_value(const grid::CGridDataSource&, std::size_t row,
                                                                        std::uint32_t column_id) {
    // choices is empty until load_font_choices has run, so the row is checked against it and not
    // against the rows.
    if (column_id != COLUMN_FONT || row >= choices.size())
        return std::nullopt;
    // The view points into choices itself, not at a copy, so it goes stale once load_font_choices
    // refills the vector.
    return grid::CELL_VALUE{grid::VALUE_U32, std::string_view(reinterpret_cast<const char*>(&choices[row]), 4)};
}

std::optional<std::u16string> CFontListView::CDataInterface::set_value(const grid::CGridDataSource& source,
                                                                      std::size_t row, std::uint32_t column_id,
                                                                      const grid::CELL_VALUE& value, bool& was_changed) {
    const void* record = source.get_record(row);
    if (!record || column_id != COLUMN_FONT || value.bytes.size() != 4 || row >= choices.size())
        return std::nullopt;
    const std::uint16_t language = *static_cast<const std::uint16_t*>(record);
    if (language < 1 || language > 8)
        return std::nullopt;
    std::uint32_t index = 0;
    // The lowest byte comes first: bytes 02 01 00 00 give 2 + 256 = 258. The cast to unsigned char
    // stops a byte such as 0xFF from being sign-extended over the higher bits.
    for (std::size_t i = 0; i < 4; ++i)
        index |= static_cast<std::uint32_t>(static_cast<unsigned char>(value.bytes[i])) << (8 * i);
    // choices[row] goes in by reference, so the grid's state and the setting change together;
    // picking the current choice again leaves both flags alone.
    if (choose_font(settings, language, faces, choices[row], index)) {
        changed = true;
        was_changed = true;
    }
    return std::nullopt;
}

CFontListView::CFontListView(wxWindow* parent, CSettingsStore& settings, std::vector<std::u16string> faces)
    : grid::CGridEditorCtrl(parent), data_(settings, std::move(faces)) {
    const int mark = menu_bar_height(*this);
    add_sections({grid::CHeaderSection(u"", COLUMN_MARK, mark, grid::SECTION_FIXED),
                  grid::CHeaderSection(u"语言", COLUMN_LANGUAGE, 100),
                  grid::CHeaderSection(u"字体", COLUMN_FONT, 200, grid::SECTION_FILL)});
    // Equal minimum and maximum widths pin the mark column to the menu bar height.
    if (grid::CHeaderSection* section = model().header.find_section(COLUMN_MARK)) {
        section->min_width = mark;
        section->max_width = mark;
    }
    set_columns({grid::CGridColumn(COLUMN_LANGUAGE, grid::COLUMN_ALIGN_CENTER,
                                   std::make_unique<grid::CDataAcessInterfaceProxy>(&data_)),
                 grid::CGridColumn(COLUMN_FONT, grid::COLUMN_EDITING | grid::COLUMN_VALUE_LIST,
                                   std::make_unique<grid::CDataAcessInterfaceProxy>(&data_), font_labels(data_.faces))});
    rows_.rows.assign(std::begin(page_languages), std::end(page_languages));
    model().set_data_source(&rows_);
}

// Choices are pushed in row order, so choices[i] belongs to rows_.rows[i]; get_value and set_value
// rely on that.
void CFontListView::load_font_choices() {
    data_.choices.clear();
    for (const std::uint16_t language : rows_.rows)
        data_.choices.push_back(stored_font_choice(data_.settings.get_default_font_name(language), data_.faces));
    refresh_rows();
}

CInterfacePage::CInterfacePage(wxWindow* parent, CSettingsStore& settings, float running_scale)
    : CSettingsPage(parent, u"界面设置"), settings_(settings), running_scale_(running_scale) {}

void CInterfacePage::build() {
    scale = initial_font_scale(settings_.get_value(font_scale_key), running_scale_);
    const int m = menu_bar_height(*this);
    // The slider counts from 0, so position p stands for min_font_scale + p percent; on_slider and
    // commit add the minimum back.
    slider_ = new wxSlider(this, 1001, scale - min_font_scale, 0, max_font_scale - min_font_scale);
    label_ = new wxStaticText(this, 1002, scale_text(scale));
    slider_->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { on_slider(); });
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, ui_text("字体设置(&F)"));
    fonts_ = new CFontListView(box->GetStaticBox(), settings_, installed_font_faces());
    let_page_size_grid(*fonts_);
    fonts_->load_font_choices();
    box->Add(fonts_, wxSizerFlags(1).Expand().Border(wxALL, m / 2));

    auto* scale_row = new wxBoxSizer(wxHORIZONTAL);
    scale_row->Add(new wxStaticText(this, wxID_ANY, ui_text("字体缩放比例(&S):")), wxSizerFlags().CentreVertical());
    scale_row->Add(slider_, wxSizerFlags(1).CentreVertical().Border(wxLEFT | wxRIGHT, m / 2));
    scale_row->Add(label_, wxSizerFlags().CentreVertical());
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(scale_row, wxSizerFlags().Expand().Border(wxALL, m));
    layout->Add(box, wxSizerFlags(1).Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, m));
    SetSizer(layout);
}

void CInterfacePage::on_slider() { label_->SetLabel(scale_text(slider_->GetValue() + min_font_scale)); }

void CInterfacePage::commit() {
    // An open font editor may still hold a choice; ending the edit first lets it reach set_value
    // before fonts_changed is read.
    fonts_->editor_model().end_edit();
    if (fonts_->fonts_changed())
        changed = true;
    const int shown = slider_->GetValue() + min_font_scale;
    // scale still has the value from build, so a slider moved away and back counts as no change.
    if (shown != scale) {
        scale = shown;
        scale_changed = true;
        changed = true;
    }
}

}  // namespace qelt
