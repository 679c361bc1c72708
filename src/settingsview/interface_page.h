#pragma once
// The interface page of the software settings: the font scale (stored after the sheet closes,
// taking effect at the next start) and each language's font (stored at once).

#include "settingsview/settings_sheet.h"

#include "grid/grid_editor_ctrl.h"

#include <cstdint>
#include <string>
#include <vector>

class wxSlider;
class wxStaticText;

namespace qelt {

class CSettingsStore;

// The font of each interface language; the font column offers "默认字体" and the installed faces.
class CFontListView final : public grid::CGridEditorCtrl {
public:
    CFontListView(wxWindow* parent, CSettingsStore& settings, std::vector<std::u16string> faces);

    // Reads each language's stored face.
    void load_font_choices();
    const std::vector<std::uint32_t>& choices() const { return data_.choices; }
    bool fonts_changed() const { return data_.changed; }

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        CDataInterface(CSettingsStore& store, std::vector<std::u16string> face_list)
            : settings(store), faces(std::move(face_list)) {}
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;
        std::optional<grid::CELL_VALUE> get_value(const grid::CGridDataSource& source, std::size_t row,
                                                  std::uint32_t column_id) override;
        std::optional<std::u16string> set_value(const grid::CGridDataSource& source, std::size_t row,
                                                std::uint32_t column_id, const grid::CELL_VALUE& value,
                                                bool& changed) override;

        CSettingsStore& settings;
        std::vector<std::u16string> faces;
        std::vector<std::uint32_t> choices;
        bool changed = false;
    };

    CDataInterface data_;
    grid::CVectorDataSource<std::uint16_t> rows_;
};

class CInterfacePage final : public CSettingsPage {
public:
    CInterfacePage(wxWindow* parent, CSettingsStore& settings, float running_scale);

    // The scale in percent, and whether the scale or a font changed (the restart notice follows).
    int scale = 0;
    bool changed = false;
    bool scale_changed = false;

    wxSlider* slider() const { return slider_; }
    wxStaticText* scale_label() const { return label_; }
    CFontListView* fonts() const { return fonts_; }
    void on_slider();

protected:
    void build() override;
    void commit() override;

private:
    CSettingsStore& settings_;
    float running_scale_;
    wxSlider* slider_ = nullptr;
    wxStaticText* label_ = nullptr;
    CFontListView* fonts_ = nullptr;
};

// The faces the font column offers: the installed ones, without vertical faces, in order.
std::vector<std::u16string> installed_font_faces();

}  // namespace qelt
