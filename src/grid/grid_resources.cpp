/*
 * Draws the grid's cursor pictures pixel by pixel, cuts PNG strips into image lists, and keeps the
 * results together in one heap object. Each cursor goes through the same order: the black shape
 * first, the white outline last, then the export with its hot spot. The accessors go through
 * shared_resources(), which makes the object on the first call, so their references hold until
 * destroy_grid_resources() deletes it. An accessor called after that makes a new set.
 */
#include "grid/grid_resources.h"

#include "resources/resource_images.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <cmath>
#include <span>

namespace qelt::grid {
namespace {

// A 32 x 32 two-colour picture: black shape, white outline, transparent elsewhere.
class CCursorPicture {
public:
    CCursorPicture() : image_(32, 32) {
        // InitAlpha() makes every pixel opaque, so the loop clears them again: alpha 0 is how
        // white() knows that a pixel is still free.
        image_.InitAlpha();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                image_.SetAlpha(x, y, 0);
    }

    void black(int x, int y) { set(x, y, 0); }
    // Takes only transparent pixels, so an outline never eats into the black shape.
    void white(int x, int y) {
        if (inside(x, y) && image_.GetAlpha(x, y) == 0)
            set(x, y, 255);
    }
    // A white outline around every black pixel.
    void outline() {
        // The 3 x 3 block around each black pixel includes that pixel itself, which white() leaves
        // alone; neighbours beyond the picture's edge are dropped.
        std::vector<std::pair<int, int>> shape;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (image_.GetAlpha(x, y) == 255 && image_.GetRed(x, y) == 0)
                    shape.emplace_back(x, y);
        for (const auto& [x, y] : shape)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    white(x + dx, y + dy);
    }
    // The hot spot travels as image options, which wxCursor reads when it is made from the image.
    wxImage image(int hot_x, int hot_y) {
        image_.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hot_x);
        image_.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hot_y);
        return image_;
    }

private:
    static bool inside(int x, int y) { return x >= 0 && x < 32 && y >= 0 && y < 32; }
    void set(int x, int y, unsigned char value) {
        if (!inside(x, y))
            return;
        image_.SetRGB(x, y, value, value, value);
        image_.SetAlpha(x, y, 255);
    }
    wxImage image_;
};

wxImage resize_image() {
    CCursorPicture picture;
    for (int y = 9; y < 27; ++y) {
        picture.black(16, y);
        picture.black(17, y);
    }
    for (int x = 8; x <= 25; ++x)
        picture.black(x, 18);
    // Arrow heads grow away from the tips at x 8 and 25: the left one gets (9, 17) and (9, 19),
    // then (10, 16) and (10, 20), then (11, 15) and (11, 21).
    for (int i = 1; i <= 3; ++i) {
        picture.black(8 + i, 18 - i);
        picture.black(8 + i, 18 + i);
        picture.black(25 - i, 18 - i);
        picture.black(25 - i, 18 + i);
    }
    picture.outline();
    return picture.image(16, 9);
}

void draw_arrow_with_box(CCursorPicture& picture) {
    // The arrow widens by a pixel every second row: row 0 has one pixel, rows 1 and 2 have two,
    // row 11 has seven (x 9 to 15).
    for (int row = 0; row < 12; ++row)
        for (int x = 9; x <= 9 + row / 2 + row % 2 && x < 9 + 7; ++x)
            picture.black(x, 3 + row);
    // Dotted rectangle below and right of the arrow.
    for (int x = 12; x <= 24; x += 2) {
        picture.black(x, 17);
        picture.black(x, 25);
    }
    // Both loops step by two and end exactly on the corners, so the dots meet there.
    for (int y = 17; y <= 25; y += 2) {
        picture.black(12, y);
        picture.black(24, y);
    }
}

wxImage drag_move_image() {
    CCursorPicture picture;
    draw_arrow_with_box(picture);
    picture.outline();
    return picture.image(9, 3);
}

wxImage drag_copy_image() {
    CCursorPicture picture;
    draw_arrow_with_box(picture);
    // A 7 x 7 frame from (21, 24) to (27, 30), over the dotted rectangle's lower right corner; the
    // plus sign inside is centred on (24, 27).
    for (int i = 0; i < 7; ++i) {
        picture.black(21 + i, 24);
        picture.black(21 + i, 30);
        picture.black(21, 24 + i);
        picture.black(27, 24 + i);
    }
    for (int i = 0; i < 3; ++i) {
        picture.black(23 + i, 27);
        picture.black(24, 26 + i);
    }
    picture.outline();
    return picture.image(9, 3);
}

wxImage no_drop_image() {
    CCursorPicture picture;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Distances count from the hot spot (16, 9). The bar is three pixels wide, falls to
            // the right and ends within the ring: (21, 14) is 7.07 away, too far for the bar but
            // part of the ring.
            const double distance = std::hypot(x - 16, y - 9);
            const bool ring = distance >= 6.0 && distance <= 8.0;
            const bool bar = distance <= 7.0 && std::abs((x - 16) - (y - 9)) <= 1;
            if (ring || bar)
                picture.black(x, y);
        }
    picture.outline();
    return picture.image(16, 9);
}

// Cuts a strip of 24-pixel images into the list; a picture that does not load leaves it empty.
void fill_image_list(wxImageList& list, std::span<const std::uint8_t> png) {
    wxMemoryInputStream stream(png.data(), png.size());
    const wxImage image(stream, wxBITMAP_TYPE_PNG);
    if (!image.IsOk())
        return;
    // Only whole images are taken: a strip 100 pixels wide gives four, and its last 4 pixels are
    // dropped. The strip must be at least 24 pixels tall.
    for (int x = 0; x + 24 <= image.GetWidth(); x += 24)
        list.Add(wxBitmap(image.GetSubImage(wxRect(x, 0, 24, 24))));
}

// The members are built before the constructor's body runs, so the lists exist when they are
// filled. Decoding needs the PNG handler, which shared_resources() registers first.
struct RESOURCES {
    RESOURCES() {
        fill_image_list(project_tree, resources::project_tree_png());
        fill_image_list(align_icons, resources::align_editor_png());
        fill_image_list(engine_icons, resources::engine_toolbar_png());
        fill_image_list(review_icons, resources::review_toolbar_png());
    }
    wxCursor resize{grid_cursor_image(GRID_CURSOR::resize)};
    wxCursor drag_move{grid_cursor_image(GRID_CURSOR::drag_move)};
    wxCursor no_drop{grid_cursor_image(GRID_CURSOR::no_drop)};
    wxCursor drag_copy{grid_cursor_image(GRID_CURSOR::drag_copy)};
    wxImageList project_tree{24, 24, false};
    wxImageList align_icons{24, 24, false};
    wxImageList engine_icons{24, 24, false};
    wxImageList review_icons{24, 24, false};
    wxDataFormat tree_format{project_tree_data_format_name};
};

// Freed explicitly before the toolkit goes, never by a static destructor after it.
RESOURCES* g_resources = nullptr;

RESOURCES& shared_resources() {
    if (!g_resources) {
        // Registered only when missing, as the application may have done it already; wxImage owns
        // the handler from then on.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler());
        g_resources = new RESOURCES();
    }
    return *g_resources;
}

}  // namespace

wxImage grid_cursor_image(GRID_CURSOR kind) {
    switch (kind) {
    case GRID_CURSOR::resize:
        return resize_image();
    case GRID_CURSOR::drag_move:
        return drag_move_image();
    case GRID_CURSOR::no_drop:
        return no_drop_image();
    case GRID_CURSOR::drag_copy:
        return drag_copy_image();
    }
    // Reached only by a value outside the enumeration; the image is then not valid.
    return {};
}

const wxCursor& grid_resize_cursor() {
    return shared_resources().resize;
}

const wxCursor& grid_drag_move_cursor() {
    return shared_resources().drag_move;
}

const wxCursor& grid_no_drop_cursor() {
    return shared_resources().no_drop;
}

const wxCursor& grid_drag_copy_cursor() {
    return shared_resources().drag_copy;
}

wxImageList& project_tree_image_list() {
    return shared_resources().project_tree;
}

wxImageList& align_editor_icons() {
    return shared_resources().align_icons;
}

wxImageList& engine_toolbar_icons() {
    return shared_resources().engine_icons;
}

wxImageList& review_toolbar_icons() {
    return shared_resources().review_icons;
}

const wxDataFormat& project_tree_data_format() {
    return shared_resources().tree_format;
}

void create_grid_resources() {
    shared_resources();
}

// Ends the life of every reference the accessors gave out. A second call does nothing, since the
// pointer is null by then.
void destroy_grid_resources() {
    delete g_resources;
    g_resources = nullptr;
}

}  // namespace qelt::grid
