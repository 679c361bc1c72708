/*
 * Declares the functions that write the SVG text of the preset shapes, all with one signature so
 * that a single table can hold pointers to them. Calls are meant to come through
 * `generate_preset_shape`, which looks up the name, holds the box to its limits and hands over the
 * context and the requested name. A generator reports a shape it cannot draw by letting
 * `CUndrawableShape` escape, and the dispatcher turns that into an empty text. A direct call skips
 * both the size limits and that catch. A new generator needs an entry in the generator table as
 * well as a declaration here, or no name will reach it.
 */
#pragma once
// Every preset-shape generator, grouped by the source file that draws its family. Each one has
// the `PresetShapeGenerator` signature and is registered in `preset_shape_generators`.

#include "preview/shapes/preset_shape.h"

#include <string>

namespace qelt {

// rect_shapes.cpp: Rectangles and the ellipse
std::string generate_rect(const CShapeGeneratorContext& context, const std::string& name);
// The parameter types must stay exactly as they are: a function taking `std::string_view` for the
// name, for example, does not convert to `PresetShapeGenerator`.
std::string generate_round_rect(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_ellipse(const CShapeGeneratorContext& context, const std::string& name);
// Width and height arrive between 0 and 32767, each limited on its own, so either may be 0 while
// the other is large.
std::string generate_round1_rect(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_snip_round_rect(const CShapeGeneratorContext& context, const std::string& name);

// polygon_shapes.cpp: Polygons
std::string generate_triangle(const CShapeGeneratorContext& context, const std::string& name);
// Sizes are plain ints, so a product with a large constant has to be widened first: 32767 times
// 100000 is 3276700000, which is beyond 32 bits. Both sides multiplied together and then by 100000
// make about 1.07e14, which fits easily in 64 bits.
std::string generate_rt_triangle(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_parallelogram(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_diamond(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_pentagon(const CShapeGeneratorContext& context, const std::string& name);
// When a side is the divisor, `checked_divide` turns a side of 0 into an undrawable shape. In
// floating point the division gives infinity or NaN instead, which `checked_finite` or
// `checked_int` has to stop before it is written.
std::string generate_hexagon(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_heptagon(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_octagon(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_decagon(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_dodecagon(const CShapeGeneratorContext& context, const std::string& name);
// An adjust value can be any 32-bit integer, since reading it applies no limits to N. Code that
// needs it within the box must hold it there itself, for example with `pin_adjust` or
// `pinned_step`.
std::string generate_trapezoid(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_home_plate(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_chevron(const CShapeGeneratorContext& context, const std::string& name);

// frame_shapes.cpp: Frames, solids and plaques
std::string generate_frame(const CShapeGeneratorContext& context, const std::string& name);
// For a shape with several adjust values, look them up by name: `first_adjust_value` takes the
// first guide whatever it is called, so its result depends on their order in the file.
std::string generate_half_frame(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_diag_stripe(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_plus(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_can(const CShapeGeneratorContext& context, const std::string& name);
// A result may hold several SVG elements in a row. Later ones are painted over earlier ones, so
// their order in the text matters.
std::string generate_cube(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_bevel(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_folded_corner(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_plaque(const CShapeGeneratorContext& context, const std::string& name);

// star_shapes.cpp: Stars and seals
std::string generate_star4(const CShapeGeneratorContext& context, const std::string& name);
// Corner points that go through `point_path` have to be whole pixels, and `checked_int` truncates
// toward zero rather than rounding: 12.9 becomes 12 and -12.9 becomes -12.
std::string generate_star5(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_star6(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_star7(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_star8(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_star10(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_star12(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_star16(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_star24(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_star32(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_irregular_seal1(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_irregular_seal2(const CShapeGeneratorContext& context, const std::string& name);

// block_arrow_shapes.cpp: Straight block arrows
std::string generate_left_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_right_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_left_right_arrow(const CShapeGeneratorContext& context, const std::string& name);
// Coordinates are those of SVG, where y grows downwards: the top edge of the box is at y = 0 and
// the bottom edge at y = height.
std::string generate_up_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_down_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_up_down_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_notched_right_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_striped_right_arrow(const CShapeGeneratorContext& context, const std::string& name);

// bent_arrow_shapes.cpp: Multi-way, bent and U-turn arrows
std::string generate_quad_arrow(const CShapeGeneratorContext& context, const std::string& name);
// A missing or unreadable guide affects only its own value when it is read by name; the others
// keep what the slide gave.
std::string generate_left_right_up_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_left_up_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_bent_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_bent_up_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_uturn_arrow(const CShapeGeneratorContext& context, const std::string& name);

// curved_arrow_shapes.cpp: Curved and circular arrows
std::string generate_curved_right_arrow(const CShapeGeneratorContext& context, const std::string& name);
// Whether a size is halved as an int or as a double changes the outline: 101 / 2 is 50, while 101
// / 2.0 is 50.5 and is written that way by "{}".
std::string generate_curved_left_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_curved_up_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_curved_down_arrow(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_circular_arrow(const CShapeGeneratorContext& context, const std::string& name);

// arrow_callout_shapes.cpp: Arrow callouts
std::string generate_left_arrow_callout(const CShapeGeneratorContext& context, const std::string& name);
// Limits taken from other adjust values can cross. `pinned_step` then lets the upper bound win, so
// the order in which values are limited is part of the geometry.
std::string generate_right_arrow_callout(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_left_right_arrow_callout(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_up_arrow_callout(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_down_arrow_callout(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_up_down_arrow_callout(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_quad_arrow_callout(const CShapeGeneratorContext& context, const std::string& name);

// wedge_callout_shapes.cpp: Wedge and line callouts
std::string generate_wedge_ellipse_callout(const CShapeGeneratorContext& context, const std::string& name);
// `callout_tail_offset` measures from the centre of the box, so half the width and height must be
// added for a position in the box. In a box 400 wide, the default dx of -83 puts the tip at x =
// 117.
std::string generate_wedge_rect_callout(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_wedge_round_rect_callout(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_callout1(const CShapeGeneratorContext& context, const std::string& name);

// arc_shapes.cpp: Arcs, pies, chords, block arcs and donuts
std::string generate_pie(const CShapeGeneratorContext& context, const std::string& name);
// An SVG arc whose start and end points coincide draws nothing, so a full turn cannot be written
// as a single arc.
std::string generate_chord(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_block_arc(const CShapeGeneratorContext& context, const std::string& name);
// `path_element` writes no fill rule, and SVG's default is nonzero. A hole cut by a second outline
// in the same path therefore needs that outline to run the opposite way round.
std::string generate_donut(const CShapeGeneratorContext& context, const std::string& name);

// bracket_shapes.cpp: Brackets and braces
std::string generate_bracket_pair(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_brace_pair(const CShapeGeneratorContext& context, const std::string& name);
// SVG fills an open path as if a straight line joined its ends, so leaving out the closing "z"
// removes the stroke on that side but not the fill.
std::string generate_left_bracket(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_right_bracket(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_left_brace(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_right_brace(const CShapeGeneratorContext& context, const std::string& name);

// flowchart_shapes.cpp: Flowchart symbols
std::string generate_flow_chart_document(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_flow_chart_multidocument(const CShapeGeneratorContext& context, const std::string& name);
// The name tells which member of a family was asked for, and it can be an alias that differs from
// the name the generator is registered under. Branches on it should have a sensible result for
// such names.
std::string generate_flow_chart_terminator(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_flow_chart_punched_tape(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_flow_chart_collate(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_flow_chart_magnetic_drum(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_flow_chart_online_storage(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_flow_chart_delay(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_flow_chart_magnetic_tape(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_flow_chart_display(const CShapeGeneratorContext& context, const std::string& name);

// ribbon_shapes.cpp: Ribbons, scrolls and waves
std::string generate_ribbon(const CShapeGeneratorContext& context, const std::string& name);
// Patterns for `format_fields` need exactly one field for each placeholder, and an integer field
// accepts only "{}". A precision such as "{:.2f}" needs a double, so an int has to be converted
// first.
std::string generate_ellipse_ribbon(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_vertical_scroll(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_wave(const CShapeGeneratorContext& context, const std::string& name);

// action_button_shapes.cpp: Action buttons
std::string generate_action_button_home(const CShapeGeneratorContext& context, const std::string& name);
// Several elements of one shape can repeat the same fill text, because picture and gradient fills
// are references to a definition by id and not the definition itself.
std::string generate_action_button_help(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_action_button_information(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_action_button_back_previous(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_action_button_forward_next(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_action_button_beginning(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_action_button_end(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_action_button_return(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_action_button_document(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_action_button_sound(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_action_button_movie(const CShapeGeneratorContext& context, const std::string& name);

// connector_shapes.cpp: Lines and connectors
std::string generate_line(const CShapeGeneratorContext& context, const std::string& name);
// A horizontal or vertical line has a box with one side of 0, which is a valid size here and
// reaches the generator unchanged.
std::string generate_bent_connector2(const CShapeGeneratorContext& context, const std::string& name);
// Markers follow the direction of the path: marker-start, taken from the head end, sits on the
// first point and marker-end on the last. Reversing the points swaps the arrowheads.
std::string generate_bent_connector3(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_bent_connector4(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_bent_connector5(const CShapeGeneratorContext& context, const std::string& name);
// When no fill text is written SVG fills with black, and this applies to open curves as well,
// where it shows as a dark area between the curve and the line joining its ends.
std::string generate_curved_connector3(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_curved_connector4(const CShapeGeneratorContext& context, const std::string& name);

// math_shapes.cpp: Mathematical symbols
std::string generate_math_plus(const CShapeGeneratorContext& context, const std::string& name);

// figure_shapes.cpp: Figures
std::string generate_no_smoking(const CShapeGeneratorContext& context, const std::string& name);
// One number that cannot be converted drops the whole shape, including the elements already
// finished, because the exception leaves the generator before it returns.
std::string generate_smiley_face(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_heart(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_lightning_bolt(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_sun(const CShapeGeneratorContext& context, const std::string& name);
std::string generate_moon(const CShapeGeneratorContext& context, const std::string& name);
// Returning an empty text has the same effect as throwing `CUndrawableShape`: the dispatcher
// passes it on and does not try another generator.
std::string generate_teardrop(const CShapeGeneratorContext& context, const std::string& name);

// cloud_shapes.cpp: Cloud and cloud callout
std::string generate_cloud(const CShapeGeneratorContext& context, const std::string& name);

}  // namespace qelt
