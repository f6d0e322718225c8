/*
 * Turns a page description into ImGui draw calls, one element after another. Callers set texts,
 * numbers and images first; Draw then walks the elements, and DrawElement sends each to the method
 * for its kind. Those methods get pixels from Point and packed colours from Colour, which take
 * plain numbers or go through Evaluate for expressions. Along the way place_ records the element,
 * list element and decoration being drawn, so that a failing expression can be reported with its
 * path in the page. Whether Draw succeeds or throws, the variables, images and place are reset at
 * its end.
 */
#include "client/overlay/page_renderer.h"

#include <climits>
#include <stdexcept>

#include <fmt/format.h>

namespace velorin::overlay {

namespace {

ImVec2 operator+(ImVec2 a, ImVec2 b) {
    return {a.x + b.x, a.y + b.y};
}

ImVec2 operator-(ImVec2 a, ImVec2 b) {
    return {a.x - b.x, a.y - b.y};
}

// The point of an element's box that its position gives, as the offset from
// the box's top left corner.
ImVec2 AlignmentOffset(proto::AlignmentEnum alignment, ImVec2 extent) {
    // Callers subtract the result from the position. For an extent of 200 by 40, the centre
    // alignment gives (100, 20), so the box starts 100 left of and 20 above the position and its
    // middle lands on it.
    const float w = extent.x;
    const float h = extent.y;
    switch (alignment) {
        case proto::ALIGNMENT_TOP_LEFT:
            return {0.0f, 0.0f};
        case proto::ALIGNMENT_TOP:
            return {w / 2.0f, 0.0f};
        case proto::ALIGNMENT_TOP_RIGHT:
            return {w, 0.0f};
        case proto::ALIGNMENT_CENTER_LEFT:
            return {0.0f, h / 2.0f};
        case proto::ALIGNMENT_CENTER:
            return {w / 2.0f, h / 2.0f};
        case proto::ALIGNMENT_CENTER_RIGHT:
            return {w, h / 2.0f};
        case proto::ALIGNMENT_BOTTOM_LEFT:
            return {0.0f, h};
        case proto::ALIGNMENT_BOTTOM:
            return {w / 2.0f, h};
        case proto::ALIGNMENT_BOTTOM_RIGHT:
            return {w, h};
        default:
            // An alignment not listed above counts as top left.
            return {0.0f, 0.0f};
    }
}

// Converts to float only; the value stays in fractions of the screen, unlike the result of Point.
ImVec2 Unscaled(const proto::Vector2& value) {
    return {static_cast<float>(value.x()), static_cast<float>(value.y())};
}

// The most entries a list draws: far more than a screen holds, and few enough
// that a count read from a page or a variable cannot take the frame's time and
// memory (a count of a billion would draw for minutes, gigabytes of vertices).
constexpr int kMaxListCount = 1000;

// How many times a list draws its elements: the count truncated, none for
// nothing, a negative count or one that is not a number.
int ListCount(double count) {
    // Written as a negated comparison so that a value that is not a number, for which every
    // comparison is false, also gives 0. A count of 0.9 gives 0 and 3.7 gives 3.
    if (!(count >= 1.0)) return 0;
    // Converting a double beyond int's range is undefined, so large counts stop at INT_MAX, which
    // DrawList then refuses.
    if (count >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(count);
}

// The text size's font for the lifetime of the object, even when drawing fails.
class ScopedFont {
  public:
    // Each push needs exactly one pop, which is why the class cannot be copied. The destructor
    // also runs when a missing position or a bad expression throws in the middle of DrawText.
    ScopedFont(FontTable& fonts, proto::TextSizeEnum size) : fonts_(fonts) {
        fonts_.PushFont(size);
    }
    ~ScopedFont() { fonts_.PopFont(); }
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;

  private:
    FontTable& fonts_;
};

}  // namespace

// The font table is given the member copy of the parameter, not the argument. That relies on
// parameter_ being declared before fonts_, since members are initialised in the order of their
// declaration.
PageRenderer::PageRenderer(const proto::ClientParameter& parameter,
                           const proto::PageDescription& page)
    : parameter_(parameter), page_(page), fonts_(FontTable::Instance(parameter_)) {}

void PageRenderer::SetText(const std::string& name, const std::string& value) {
    variables_.SetText(name, value);
}

void PageRenderer::SetVariable(const std::string& name, double value) {
    variables_.SetNumber(name, value);
}

// Setting the same name again replaces the texture. Draw clears the images, so they have to be set
// for every frame.
void PageRenderer::SetImage(const std::string& name, ImTextureID texture) {
    images_[name] = texture;
}

bool PageRenderer::Draw() {
    // Fetched again on every call, because ImGui's draw list belongs to the current frame and the
    // window may have been resized.
    draw_list_ = ImGui::GetForegroundDrawList();
    screen_ = ImGui::GetMainViewport()->Size;
    draw_list_->PushClipRect(ImVec2(0.0f, 0.0f), screen_, false);
    // Also when an element fails: the draw list's clip stack stays balanced
    // and nothing of this frame is left for the next.
    struct EndOfDraw {
        PageRenderer& renderer;
        // An error's message is already complete when this runs, so resetting place_ loses nothing
        // from it. EndList is called here as well because an exception skips the call at the end
        // of DrawList.
        ~EndOfDraw() {
            renderer.draw_list_->PopClipRect();
            renderer.variables_.EndList();
            renderer.variables_.Clear();
            renderer.images_.clear();
            renderer.place_ = {};
        }
    } end_of_draw{*this};
    // Elements are drawn in page order, so a later one covers an earlier one where they overlap.
    for (int i = 0; i < page_.page_elements_size(); ++i) {
        place_ = {};
        place_.element = i;
        DrawElement(page_.page_elements(i), false);
    }
    return true;
}

// While a list is drawn, list_element is 0 or more and the kind goes to list_kind, which keeps
// "list" in kind for the outer part of the path.
void PageRenderer::Enter(const char* kind) {
    (place_.list_element >= 0 ? place_.list_kind : place_.kind) = kind;
}

void PageRenderer::DrawElement(const proto::PageElement& element, bool in_list) {
    switch (element.PageElementOneof_case()) {
        case proto::PageElement::kText:
            Enter("text");
            DrawText(element.text());
            return;
        case proto::PageElement::kImage:
            Enter("image");
            DrawImage(element.image());
            return;
        case proto::PageElement::kLine:
            Enter("line");
            DrawLine(element.line());
            return;
        case proto::PageElement::kRectFilled:
            Enter("rect_filled");
            DrawRectFilled(element.rect_filled());
            return;
        case proto::PageElement::kList:
            // place_ has room for one level of list only, so a list inside a list ends in the
            // exception below.
            if (in_list) break;
            Enter("list");
            DrawList(element.list());
            return;
        default:
            break;
    }
    throw std::runtime_error("Unknown page element.");
}

void PageRenderer::DrawText(const proto::PageElementText& text) {
    const ScopedFont font(fonts_, text.text_size_enum());
    // The order matters: the list index goes in first, then the variables unless the element opts
    // out, and last the finished text is looked up in the page's display texts. That lookup needs
    // the whole text to match a key, not a part of it.
    std::string shown = variables_.ReplaceIndex(text.text());
    if (!text.no_replace()) shown = variables_.Replace(shown);
    if (const auto display = page_.display_texts().find(shown);
        display != page_.display_texts().end()) {
        shown = display->second;
    }
    // Taken only after the last assignment to shown, which could move its characters elsewhere.
    const char* begin = shown.data();
    const char* end = begin + shown.size();
    // Measures with the current font, so the font must have been pushed before this.
    const ImVec2 extent = ImGui::CalcTextSize(begin, end);
    const ImVec2 position = Point(text.has_position(), text.position(), text.has_position_string(),
                                  text.position_string(), "position_string", "No position found.") -
                            AlignmentOffset(text.alignment_enum(), extent);
    // Decorations go first so that the text lies on top of them.
    for (int i = 0; i < text.decorations_size(); ++i) {
        place_.decoration = i;
        DrawDecoration(text.decorations(i), shown, position, extent);
    }
    // Otherwise an error in the text's own colour would be reported as being in its last
    // decoration.
    place_.decoration = -1;
    const ImU32 colour =
        Colour(text.has_color(), text.color(), text.has_color_string(), text.color_string());
    draw_list_->AddText(ImGui::GetFont(), ImGui::GetFontSize(), position, colour, begin, end);
}

void PageRenderer::DrawDecoration(const proto::PageElementDecoration& decoration,
                                  const std::string& text, ImVec2 position, ImVec2 extent) {
    // The offset is in fractions of the screen too: 0.01 is 19.2 pixels across on a screen 1920
    // wide.
    const ImVec2 offset =
        Point(decoration.has_offset(), decoration.offset(), decoration.has_offset_string(),
              decoration.offset_string(), "offset_string", "No offset found.");
    const ImU32 colour = Colour(decoration.has_color(), decoration.color(),
                                decoration.has_color_string(), decoration.color_string());
    switch (decoration.decoration_enum()) {
        case proto::DECORATION_SHADOW:
            draw_list_->AddText(ImGui::GetFont(), ImGui::GetFontSize(), position + offset, colour,
                                text.data(), text.data() + text.size());
            return;
        case proto::DECORATION_OUTLINE:
            // A plate behind the text.
            draw_list_->AddRectFilled(position - offset, position + offset + extent, colour);
            return;
        default:
            throw std::runtime_error("Unknown decoration.");
    }
}

// Rectangles, images and lines align by their extent in fractions of the
// screen, subtracted from pixels: their alignment moves them by less than a
// pixel.
void PageRenderer::DrawImage(const proto::PageElementImage& image) {
    const auto texture = images_.find(image.image());
    // An image whose texture was not set for this frame is skipped without an error, and its
    // expressions are not evaluated.
    if (texture == images_.end()) return;
    const ImVec2 offset = AlignmentOffset(
        image.alignment_enum(), image.has_size() ? Unscaled(image.size()) : ImVec2(0.0f, 0.0f));
    const ImVec2 min = Point(image.has_position(), image.position(), image.has_position_string(),
                             image.position_string(), "position_string", "No position found.") -
                       offset;
    const ImVec2 max = min +
                       Point(image.has_size(), image.size(), image.has_size_string(),
                             image.size_string(), "size_string", "No size found.") -
                       offset;
    // The corners (0, 0) and (1, 1) show the whole texture, and white leaves its colours as they
    // are.
    draw_list_->AddImage(texture->second, min, max, ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                         IM_COL32_WHITE);
}

void PageRenderer::DrawLine(const proto::PageElementLine& line) {
    const ImVec2 extent = (line.has_end() ? Unscaled(line.end()) : ImVec2(0.0f, 0.0f)) -
                          (line.has_start() ? Unscaled(line.start()) : ImVec2(0.0f, 0.0f));
    const ImVec2 offset = AlignmentOffset(line.alignment_enum(), extent);
    const ImU32 colour =
        Colour(line.has_color(), line.color(), line.has_color_string(), line.color_string());
    const ImVec2 end = Point(line.has_end(), line.end(), line.has_end_string(), line.end_string(),
                             "end_string", "No end found.") -
                       offset;
    const ImVec2 start = Point(line.has_start(), line.start(), line.has_start_string(),
                               line.start_string(), "start_string", "No start found.") -
                         offset;
    // The thickness is not multiplied by the screen size, so it is in pixels while the end points
    // are in fractions.
    draw_list_->AddLine(start, end, colour, static_cast<float>(line.thickness()));
}

void PageRenderer::DrawRectFilled(const proto::PageElementRectFilled& rect) {
    const ImU32 colour =
        Colour(rect.has_color(), rect.color(), rect.has_color_string(), rect.color_string());
    const ImVec2 offset = AlignmentOffset(
        rect.alignment_enum(), rect.has_size() ? Unscaled(rect.size()) : ImVec2(0.0f, 0.0f));
    const ImVec2 min = Point(rect.has_position(), rect.position(), rect.has_position_string(),
                             rect.position_string(), "position_string", "No position found.") -
                       offset;
    const ImVec2 span = Point(rect.has_size(), rect.size(), rect.has_size_string(),
                              rect.size_string(), "size_string", "No size found.") -
                        offset;
    // The size is a span from the top left corner, not a second corner: 0.25 by 0.1 on a 1920 by
    // 1080 screen covers 480 by 108 pixels.
    draw_list_->AddRectFilled(min, min + span, colour, 0.0f);
}

void PageRenderer::DrawList(const proto::PageElementList& list) {
    // Evaluated before any list element is entered, so an error here names the list itself.
    const double evaluated = Evaluate(list.element_count(), "element_count", "");
    const int count = ListCount(evaluated);
    // A count above the limit fails instead of being cut. The message shows the evaluated number,
    // since count may have been capped at INT_MAX.
    if (count > kMaxListCount) {
        throw std::runtime_error(
            Located(fmt::format("List element count {} is above {}.", evaluated, kMaxListCount),
                    "element_count", "", list.element_count(), ""));
    }
    for (int index = 0; index < count; ++index) {
        // The whole group of elements is drawn for one index before the next: two elements and a
        // count of 3 give six draws, with the index at 0, 0, 1, 1, 2, 2.
        variables_.SetIndex(list.element_index(), index);
        for (int i = 0; i < list.page_elements_size(); ++i) {
            place_.list_element = i;
            DrawElement(list.page_elements(i), true);
            place_.decoration = -1;
        }
    }
    // Ends the index so that elements after the list do not see its last value.
    variables_.EndList();
    place_.list_element = -1;
}

ImVec2 PageRenderer::Point(bool has_value, const proto::Vector2& value, bool has_expressions,
                           const proto::Vector2String& expressions, const char* field,
                           const char* missing) {
    // Numbers win when both forms are set. On a 1920 by 1080 screen, (0.5, 0.25) becomes (960,
    // 270).
    if (has_value) {
        return {static_cast<float>(value.x()) * screen_.x,
                static_cast<float>(value.y()) * screen_.y};
    }
    if (has_expressions) {
        return {static_cast<float>(Evaluate(expressions.x(), field, "x")) * screen_.x,
                static_cast<float>(Evaluate(expressions.y(), field, "y")) * screen_.y};
    }
    throw std::runtime_error(missing);
}

ImU32 PageRenderer::Colour(bool has_value, const proto::Vector4& value, bool has_expressions,
                           const proto::ColorString& expressions) {
    if (has_value) {
        // ImGui limits each component to 0 to 1 and packs it into 8 bits, so 0.5 becomes 128 and
        // 1.7 becomes 255.
        return ImGui::ColorConvertFloat4ToU32(
            ImVec4(static_cast<float>(value.x()), static_cast<float>(value.y()),
                   static_cast<float>(value.z()), static_cast<float>(value.w())));
    }
    if (has_expressions) {
        const char* field = "color_string";
        return ImGui::ColorConvertFloat4ToU32(
            ImVec4(static_cast<float>(Evaluate(expressions.red(), field, "red")),
                   static_cast<float>(Evaluate(expressions.green(), field, "green")),
                   static_cast<float>(Evaluate(expressions.blue(), field, "blue")),
                   static_cast<float>(Evaluate(expressions.alpha(), field, "alpha"))));
    }
    throw std::runtime_error("No color found.");
}

// Rethrows the parser's error as a runtime_error that carries the place. Callers pass the field
// and component as the page names them, because place_ does not hold these.
double PageRenderer::Evaluate(const std::string& expression, const char* field,
                              const char* component) {
    try {
        return variables_.Evaluate(expression);
    } catch (const ExpressionError& error) {
        // The text as the parser read it is added only when it differs from the expression in the
        // page.
        const std::string read = error.Read() == error.Expression()
                                     ? std::string()
                                     : fmt::format(", read as \"{}\"", error.Read());
        throw std::runtime_error(Located(error.what(), field, component, error.Expression(), read));
    }
}

std::string PageRenderer::Located(const std::string& message, const char* field,
                                  const char* component, const std::string& expression,
                                  const std::string& read_note) const {
    return fmt::format("{} [page \"{}\", {}: \"{}\"{}]", message, page_.name(),
                       Where(field, component), expression, read_note);
}

// Builds the path from place_, for instance
// "page_elements[4].list.page_elements[1].text.decorations[0].offset_string.x". The list and
// decoration parts are left out while their index is -1.
std::string PageRenderer::Where(const char* field, const char* component) const {
    std::string where = fmt::format("page_elements[{}].{}", place_.element, place_.kind);
    if (place_.list_element >= 0) {
        where += fmt::format(".page_elements[{}].{}", place_.list_element, place_.list_kind);
    }
    if (place_.decoration >= 0) where += fmt::format(".decorations[{}]", place_.decoration);
    where += fmt::format(".{}", field);
    // A field without components, such as element_count, passes an empty string; null is not
    // allowed, as the first character is read.
    if (*component != '\0') where += fmt::format(".{}", component);
    return where;
}

}  // namespace velorin::overlay
