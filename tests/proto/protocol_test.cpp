// The wire contract with game servers: every message, field number, type and
// enumeration value, and the service's methods (the network client's tests
// check the paths it calls). Any server built on the same contract must
// understand the client byte for byte.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "proto/client_audio.pb.h"
#include "proto/client_parameter.pb.h"
#include "proto/velorin_service.grpc.pb.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// Message and enumeration fields need their own cases because type_name() would give only
// "message" or "enum" for them. name() leaves out the package, so a Vector3 field prints as
// "Vector3", not "proto.Vector3", and the expected texts below rely on that short form.
std::string TypeName(const FieldDescriptor& field) {
    switch (field.type()) {
        case FieldDescriptor::TYPE_MESSAGE:
            return field.message_type()->name();
        case FieldDescriptor::TYPE_ENUM:
            return field.enum_type()->name();
        default:
            // Scalar fields print their .proto keyword, such as "double", "string" or "int32".
            return field.type_name();
    }
}

// One line per field in declaration order, "Message number name type", and one
// per enumeration value, "Enum number NAME".
std::string Describe(const FileDescriptor& file) {
    // The result is a single string that the tests compare whole, so the order of the loops is
    // part of the expected texts: header, imports, enumerations, then messages. Only top-level
    // types are walked. A type nested in a message shows up just as the type of a field, as
    // DisplayTextsEntry does in PageDescription. Services are not printed either; they have a test
    // of their own.
    std::ostringstream out;
    out << file.name() << " package " << file.package() << "\n";
    for (int i = 0; i < file.dependency_count(); ++i) {
        out << "import " << file.dependency(i)->name() << "\n";
    }
    // Enumerations come before messages here wherever the .proto file declares them, so an
    // expected text must list them first too.
    for (int i = 0; i < file.enum_type_count(); ++i) {
        const auto& e = *file.enum_type(i);
        // The index v is the declaration position, while the printed number is the value that
        // travels on the wire. Both are pinned: the position by the line's place in the text, the
        // number by its content.
        for (int v = 0; v < e.value_count(); ++v) {
            out << e.name() << " " << e.value(v)->number() << " " << e.value(v)->name() << "\n";
        }
    }
    for (int i = 0; i < file.message_type_count(); ++i) {
        const auto& m = *file.message_type(i);
        // A message without fields would otherwise leave no trace in the text, and removing it
        // would go unnoticed. ReportInGameResponse is such a message.
        if (m.field_count() == 0) out << m.name() << " (empty)\n";
        // field(f) goes by declaration position, not by field number. That is why Physic lists
        // number 5, position_dt, ahead of number 4, orientation.
        for (int f = 0; f < m.field_count(); ++f) {
            const auto& field = *m.field(f);
            // The label is printed only for repeated fields, so a change between single and
            // repeated alters the line even when number, name and type stay the same.
            out << m.name() << " " << field.number() << " " << field.name() << " "
                << (field.is_repeated() ? "repeated " : "") << TypeName(field);
            // real_containing_oneof() is null for a field outside a oneof, and also for a proto3
            // optional field, whose oneof is synthetic. containing_oneof() would return the
            // synthetic one and print a group that nobody declared.
            if (field.real_containing_oneof())
                out << " in " << field.real_containing_oneof()->name();
            // The line ends here because the oneof suffix before it is optional.
            out << "\n";
        }
    }
    return out.str();
}

// Any message leads to the descriptor of the file that declares it, so asking Vector3 covers
// Vector2 and Vector4 as well. The other descriptor tests reach their files the same way.
TEST(ProtocolTest, VectorMath) {
    // The comparison covers the whole text, so an added, removed, renamed, renumbered or moved
    // field makes it fail. When the contract changes on purpose, the literal has to be edited with
    // it, including the newline that ends each line.
    EXPECT_EQ(Describe(*proto::Vector3::descriptor()->file()),
              "vector_math.proto package proto\n"
              "Vector2 1 x double\nVector2 2 y double\n"
              "Vector3 1 x double\nVector3 2 y double\nVector3 3 z double\n"
              "Vector4 1 x double\nVector4 2 y double\nVector4 3 z double\nVector4 4 w double\n");
}

// These types are shared: the service messages refer to Character, Element, Physic and others by
// name, and their layout is pinned here alone. An enumeration field left unset reads as the first
// value, number 0, so the first entries matter: a response without return_enum reads as
// RETURN_ERROR.
TEST(ProtocolTest, WorldParameter) {
    // Physic must keep the order 1, 2, 3, 5, 4, 6 in this text, since it follows the declarations.
    // Decoding goes by number, so moving a declaration breaks the comparison but not the encoding.
    EXPECT_EQ(Describe(*proto::Physic::descriptor()->file()),
              "world_parameter.proto package proto\n"
              "import vector_math.proto\n"
              "ReturnEnum 0 RETURN_ERROR\nReturnEnum 1 RETURN_OK\nReturnEnum 2 RETURN_REJECTED\n"
              "VitalEnum 0 VITAL_NONE\nVitalEnum 1 VITAL_ALIVE\nVitalEnum 2 VITAL_DEAD\n"
              "VitalEnum 3 VITAL_LOADING\n"
              "StatusEnum 0 STATUS_UNKNOWN\nStatusEnum 1 STATUS_ON_GROUND\n"
              "StatusEnum 2 STATUS_JUMPING\nStatusEnum 3 STATUS_LOADING\nStatusEnum 4 STATUS_DEAD\n"
              "TypeEnum 0 TYPE_UNKNOWN\nTypeEnum 1 TYPE_GROUND\nTypeEnum 2 TYPE_EXPLOSION\n"
              "TypeEnum 3 TYPE_UPGRADE\nTypeEnum 4 TYPE_GREEN\nTypeEnum 5 TYPE_BROWN\n"
              "TypeEnum 6 TYPE_WATER\nTypeEnum 7 TYPE_CHARACTER\n"
              "SpecialStateEnum 0 SPECIAL_STATE_WAIT\nSpecialStateEnum 1 SPECIAL_STATE_ACTIVE\n"
              "SpecialStateEnum 2 SPECIAL_STATE_COOLDOWN\n"
              "CharacterTypeEnum 0 CHARACTER_NONE\nCharacterTypeEnum 1 CHARACTER_PLAYER\n"
              "CharacterTypeEnum 2 CHARACTER_NPC\n"
              "SpecialEffectParameter 1 special_state_enum SpecialStateEnum\n"
              "SpecialEffectParameter 2 effect_duration double\n"
              "SpecialEffectParameter 3 cooldown_duration double\n"
              "SpecialEffectParameter 4 counter double\n"
              "Physic 1 radius double\nPhysic 2 mass double\nPhysic 3 position Vector3\n"
              "Physic 5 position_dt Vector3\nPhysic 4 orientation Vector4\n"
              "Physic 6 orientation_dt Vector4\n"
              "Element 1 name string\nElement 2 color Vector3\nElement 3 physic Physic\n"
              "Element 4 type_enum TypeEnum\n"
              "Character 1 name string\nCharacter 2 color Vector3\nCharacter 3 physic Physic\n"
              "Character 4 g_force Vector3\nCharacter 5 normal Vector3\n"
              "Character 6 status_enum StatusEnum\n"
              "Character 7 special_effect_boost SpecialEffectParameter\n"
              "Character 8 character_type CharacterTypeEnum\n"
              "ColorParameter 1 name string\nColorParameter 2 color Vector3\n"
              "PlayerParameter 1 vertical_speed double\nPlayerParameter 2 horizontal_speed double\n"
              "PlayerParameter 3 boost_speed double\nPlayerParameter 4 start_mass double\n"
              "PlayerParameter 5 drop_height double\nPlayerParameter 6 penalty double\n"
              "PlayerParameter 7 living_cost double\nPlayerParameter 8 friction double\n"
              "PlayerParameter 9 victory_size double\nPlayerParameter 10 max_upgrade_grow double\n"
              "PlayerParameter 11 disconnection_timeout double\n"
              "PlayerParameter 12 eat_speed double\n"
              "PlayerParameter 13 color_parameters repeated ColorParameter\n"
              "PlayerParameter 14 special_effect_boost SpecialEffectParameter\n"
              "WorldDatabase 1 elements repeated Element\n"
              "WorldDatabase 2 characters repeated Character\n"
              "WorldDatabase 3 time double\n"
              "WorldDatabase 4 player_parameter PlayerParameter\n");
}

// Types imported from the other two .proto files appear only as names here, such as "repeated
// Character". A change inside Character therefore fails the WorldParameter test and not this one.
TEST(ProtocolTest, VelorinServiceMessages) {
    EXPECT_EQ(Describe(*proto::UpdateRequest::descriptor()->file()),
              "velorin_service.proto package proto\n"
              "import vector_math.proto\nimport world_parameter.proto\n"
              "UpdateRequest 1 name string\n"
              "UpdateResponse 1 characters repeated Character\n"
              "UpdateResponse 2 elements repeated Element\n"
              "UpdateResponse 3 time double\n"
              "UpdateResponse 4 player_rank int32\n"
              "ReportInGameRequest 1 name string\nReportInGameRequest 2 physic Physic\n"
              "ReportInGameRequest 3 potential_hit string\n"
              "ReportInGameRequest 4 status_enum StatusEnum\n"
              "ReportInGameRequest 5 special_effect_boost SpecialEffectParameter\n"
              "ReportInGameResponse (empty)\n"
              "CreateCharacterRequest 1 name string\nCreateCharacterRequest 2 color Vector3\n"
              "CreateCharacterResponse 1 return_enum ReturnEnum\n"
              "PingRequest 1 value int32\n"
              "PingResponse 1 value int32\nPingResponse 2 time double\n"
              "PingResponse 3 player_parameter PlayerParameter\n");
}

// Describe leaves services out, so the methods are compared here through the service descriptor.
// Methods are matched by declaration position, which means that reordering them in the .proto file
// fails the test even though gRPC calls them by name.
TEST(ProtocolTest, ServiceMethodsHaveTheirMessagesAndKinds) {
    // The service is found through one of its messages, and only the first service in the file is
    // looked at.
    const auto& service = *proto::UpdateRequest::descriptor()->file()->service(0);
    // gRPC builds the request path from this full name and the method name, for example
    // "/proto.VelorinService/Update", so renaming the package or the service would change every
    // path.
    EXPECT_EQ(service.full_name(), "proto.VelorinService");
    // ASSERT ends the test on a mismatch, because the loop below would otherwise index past the
    // end of a shorter method list. A new method needs this count, the table and the loop bound
    // changed together.
    ASSERT_EQ(service.method_count(), 4);
    struct Method {
        const char* name;
        const char* input;
        const char* output;
        bool server_streaming;
    };
    // Update is the one streaming entry: a single request is answered by a sequence of
    // UpdateResponse messages. The other three exchange one message for one message.
    const Method expected[] = {
        {"Update", "UpdateRequest", "UpdateResponse", true},
        {"ReportInGame", "ReportInGameRequest", "ReportInGameResponse", false},
        {"CreateCharacter", "CreateCharacterRequest", "CreateCharacterResponse", false},
        {"Ping", "PingRequest", "PingResponse", false},
    };
    for (int i = 0; i < 4; ++i) {
        const auto& method = *service.method(i);
        EXPECT_EQ(method.name(), expected[i].name);
        // name() is the short message name, so the table holds no package prefix.
        EXPECT_EQ(method.input_type()->name(), expected[i].input);
        EXPECT_EQ(method.output_type()->name(), expected[i].output);
        EXPECT_EQ(method.server_streaming(), expected[i].server_streaming);
        // No method takes a stream of requests, so this needs no column in the table.
        EXPECT_FALSE(method.client_streaming());
    }
}

// The descriptor tests pin the schema; this one pins the encoding that results from it, using a
// string, a nested message, a double and an enumeration.
TEST(ProtocolTest, KnownMessageEncodesToTheExpectedBytes) {
    proto::ReportInGameRequest request;
    request.set_name("me");
    // mutable_physic() creates the nested message and marks it as present. Only mass is set, so
    // the other Physic fields add no bytes and the nested length stays 9: one tag byte plus eight
    // for the double.
    request.mutable_physic()->set_mass(2.0);
    request.set_status_enum(proto::STATUS_JUMPING);
    // Field 1 "me"; field 2 holding field 2 (mass, 64-bit) = 2.0; field 4 varint 2.
    const std::string expected(
        "\x0a\x02me"
        "\x12\x09\x11\x00\x00\x00\x00\x00\x00\x00\x40"
        "\x20\x02",
        17);
    // Fields 3 and 5 were never set, so nothing stands between field 2 and field 4 or after it.
    EXPECT_EQ(request.SerializeAsString(), expected);
}

// Many fields here come in pairs within a oneof, one numeric and one made of strings, such as
// position and position_string. Setting one member clears the other, so membership is part of the
// contract, and the "in PositionOneof" suffix makes a field that leaves its group fail the
// comparison.
TEST(ProtocolTest, ClientParameterAndPageDescriptions) {
    // PageElementList holds repeated PageElement, and PageElement can hold a PageElementList, so
    // lists can nest. Describe prints type names without following them, so this recursion cannot
    // make it loop.
    EXPECT_EQ(Describe(*proto::ClientParameter::descriptor()->file()),
              "client_parameter.proto package proto\n"
              "import vector_math.proto\n"
              "TextSizeEnum 0 TEXT_SIZE_SMALL\nTextSizeEnum 1 TEXT_SIZE_MEDIUM\n"
              "TextSizeEnum 2 TEXT_SIZE_LARGE\nTextSizeEnum 3 TEXT_SIZE_TITLE\n"
              "TextSizeEnum 4 TEXT_SIZE_LARGER\n"
              "AlignmentEnum 0 ALIGNMENT_TOP_LEFT\nAlignmentEnum 1 ALIGNMENT_TOP\n"
              "AlignmentEnum 2 ALIGNMENT_TOP_RIGHT\nAlignmentEnum 3 ALIGNMENT_CENTER_LEFT\n"
              "AlignmentEnum 4 ALIGNMENT_CENTER\nAlignmentEnum 5 ALIGNMENT_CENTER_RIGHT\n"
              "AlignmentEnum 6 ALIGNMENT_BOTTOM_LEFT\nAlignmentEnum 7 ALIGNMENT_BOTTOM\n"
              "AlignmentEnum 8 ALIGNMENT_BOTTOM_RIGHT\n"
              "DecorationEnum 0 DECORATION_NONE\nDecorationEnum 1 DECORATION_SHADOW\n"
              "DecorationEnum 2 DECORATION_OUTLINE\n"
              "FontSize 1 text_size_enum TextSizeEnum\nFontSize 2 size double\n"
              "Vector2String 1 x string\nVector2String 2 y string\n"
              "ColorString 1 red string\nColorString 2 green string\n"
              "ColorString 3 blue string\nColorString 4 alpha string\n"
              "PageElementDecoration 1 offset Vector2 in OffsetOneof\n"
              "PageElementDecoration 2 offset_string Vector2String in OffsetOneof\n"
              "PageElementDecoration 3 color Vector4 in ColorOneof\n"
              "PageElementDecoration 4 color_string ColorString in ColorOneof\n"
              "PageElementDecoration 5 decoration_enum DecorationEnum\n"
              "PageElementText 1 text string\n"
              "PageElementText 2 color Vector4 in ColorOneof\n"
              "PageElementText 3 color_string ColorString in ColorOneof\n"
              "PageElementText 4 position Vector2 in PositionOneof\n"
              "PageElementText 5 position_string Vector2String in PositionOneof\n"
              "PageElementText 6 text_size_enum TextSizeEnum\n"
              "PageElementText 7 alignment_enum AlignmentEnum\n"
              "PageElementText 8 no_replace bool\n"
              "PageElementText 9 decorations repeated PageElementDecoration\n"
              "PageElementImage 1 image string\n"
              "PageElementImage 2 position Vector2 in PositionOneof\n"
              "PageElementImage 3 position_string Vector2String in PositionOneof\n"
              "PageElementImage 4 size Vector2 in SizeOneof\n"
              "PageElementImage 5 size_string Vector2String in SizeOneof\n"
              "PageElementImage 6 alignment_enum AlignmentEnum\n"
              "PageElementLine 1 start Vector2 in StartOneof\n"
              "PageElementLine 2 start_string Vector2String in StartOneof\n"
              "PageElementLine 3 end Vector2 in EndOneof\n"
              "PageElementLine 4 end_string Vector2String in EndOneof\n"
              "PageElementLine 5 color Vector4 in ColorOneof\n"
              "PageElementLine 6 color_string ColorString in ColorOneof\n"
              "PageElementLine 7 thickness double\n"
              "PageElementLine 8 alignment_enum AlignmentEnum\n"
              "PageElementRectFilled 1 position Vector2 in PositionOneof\n"
              "PageElementRectFilled 2 position_string Vector2String in PositionOneof\n"
              "PageElementRectFilled 3 size Vector2 in SizeOneof\n"
              "PageElementRectFilled 4 size_string Vector2String in SizeOneof\n"
              "PageElementRectFilled 5 color Vector4 in ColorOneof\n"
              "PageElementRectFilled 6 color_string ColorString in ColorOneof\n"
              "PageElementRectFilled 7 rounding double\n"
              "PageElementRectFilled 8 alignment_enum AlignmentEnum\n"
              "PageElementList 1 element_count string\n"
              "PageElementList 2 element_index string\n"
              "PageElementList 3 position Vector2 in PositionOneof\n"
              "PageElementList 4 position_string Vector2String in PositionOneof\n"
              "PageElementList 5 size Vector2 in SizeOneof\n"
              "PageElementList 6 size_string Vector2String in SizeOneof\n"
              "PageElementList 7 page_elements repeated PageElement\n"
              "PageElement 1 text PageElementText in PageElementOneof\n"
              "PageElement 2 image PageElementImage in PageElementOneof\n"
              "PageElement 3 line PageElementLine in PageElementOneof\n"
              "PageElement 4 rect_filled PageElementRectFilled in PageElementOneof\n"
              "PageElement 5 list PageElementList in PageElementOneof\n"
              "PageDescription 1 name string\nPageDescription 2 size Vector2\n"
              "PageDescription 3 page_elements repeated PageElement\n"
              "PageDescription 4 display_texts repeated DisplayTextsEntry\n"
              "DynamicResolution 1 target_frames_per_second double\n"
              "DynamicResolution 2 least_pixel_fraction double\n"
              "ClientParameter 1 server_name string\nClientParameter 2 is_ssl_enable bool\n"
              "ClientParameter 3 font_file string\n"
              "ClientParameter 4 font_sizes repeated FontSize\n"
              "ClientParameter 5 overlay_title PageDescription\n"
              "ClientParameter 6 overlay_state PageDescription\n"
              "ClientParameter 7 overlay_play PageDescription\n"
              "ClientParameter 8 dynamic_resolution DynamicResolution\n"
              "ClientParameter 9 velorin_service_only bool\n");
}

// MusicQueue and SoundQueue have the same first three fields and differ in the enumeration of
// field 4, which only the type name at the end of the line shows.
TEST(ProtocolTest, ClientAudio) {
    EXPECT_EQ(Describe(*proto::ClientAudio::descriptor()->file()),
              "client_audio.proto package proto\n"
              "AudioMusicEnum 0 AUDIO_MUSIC_NONE\nAudioMusicEnum 1 AUDIO_MUSIC_TITLE\n"
              "AudioMusicEnum 2 AUDIO_MUSIC_MENU\nAudioMusicEnum 3 AUDIO_MUSIC_PLAY\n"
              "AudioMusicEnum 4 AUDIO_MUSIC_DEATH\nAudioMusicEnum 5 AUDIO_MUSIC_WIN\n"
              "AudioSoundEnum 0 AUDIO_SOUND_NONE\nAudioSoundEnum 1 AUDIO_SOUND_JUMP\n"
              "AudioSoundEnum 2 AUDIO_SOUND_GOOD\nAudioSoundEnum 3 AUDIO_SOUND_BAD\n"
              "AudioFormatEnum 0 AUDIO_FORMAT_NONE\nAudioFormatEnum 1 AUDIO_FORMAT_DEFAULT\n"
              "AudioFormatEnum 2 AUDIO_FORMAT_S16_LSB\nAudioFormatEnum 3 AUDIO_FORMAT_S16_MSB\n"
              "AudioFormatEnum 4 AUDIO_FORMAT_S16_SYS\n"
              "MusicQueue 1 audio_file string\nMusicQueue 2 title string\n"
              "MusicQueue 3 author string\nMusicQueue 4 audio_music_enum AudioMusicEnum\n"
              "SoundQueue 1 audio_file string\nSoundQueue 2 title string\n"
              "SoundQueue 3 author string\nSoundQueue 4 audio_sound_enum AudioSoundEnum\n"
              "ClientAudio 1 sample_rate int32\n"
              "ClientAudio 2 audio_format_enum AudioFormatEnum\n"
              "ClientAudio 3 channels int32\nClientAudio 4 chunk_size int32\n"
              "ClientAudio 5 fade_music double\n"
              "ClientAudio 6 music_queues repeated MusicQueue\n"
              "ClientAudio 7 sound_queues repeated SoundQueue\n");
}

}  // namespace
