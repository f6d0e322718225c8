/*
 * Implements the level's object interfaces in memory, with most setters ignoring their arguments
 * and most getters returning a fixed default. What does work is naming, the destruction journal,
 * the pixel storage of the texture and the buffer cleanup of the mesh. A shared template supplies
 * the name and journal for the GPU objects, while the node gets its name handling from its own
 * interface. Journal and level are held as plain pointers that the fakes do not own, so both must
 * still exist when a fake that was given them is destroyed.
 */
#pragma once

// Small stand-ins for the GPU objects a level owns, so that the registry can be
// tested without a graphic context. Each may record its destruction in a shared
// journal to check the order in which a level tears down.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/level_interface.h"

namespace vessa::test {

using Journal = std::vector<std::string>;

// Name handling and the destruction record shared by every fake.
template <typename Interface>
class Fake : public Interface {
  public:
    // Derived fakes inherit this constructor. A null journal, the default, means the destruction
    // goes unrecorded.
    explicit Fake(std::string name, Journal* journal = nullptr)
        : name_(std::move(name)), journal_(journal) {}
    // Runs after the derived destructor's body, so the entry marks the end of an object's own
    // cleanup. It uses the current name: an object made as "a" and renamed "b" records "~b".
    ~Fake() override {
        if (journal_ != nullptr) journal_->push_back("~" + name_);
    }
    std::string GetName() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }

  private:
    std::string name_;
    // Borrowed from the test, and written to during destruction, so it has to outlive the object.
    Journal* journal_;
};

// Keeps what Update receives, so a test can see which pixels reached the texture. Filter, wrap,
// mipmap and clear calls leave no trace.
class FakeTexture : public Fake<TextureInterface> {
  public:
    using Fake::Fake;
    // A default-constructed message, which does not follow the bytes per pixel given to Update.
    proto::PixelStructure GetPixelStructure() const override { return {}; }
    proto::PixelElementSize GetPixelElementSize() const override { return {}; }
    glm::uvec2 GetSize() const override { return size; }
    void EnableMipmap() override {}
    void SetMinFilter(proto::TextureFilter) override {}
    proto::TextureFilter GetMinFilter() const override { return {}; }
    void SetMagFilter(proto::TextureFilter) override {}
    proto::TextureFilter GetMagFilter() const override { return {}; }
    void SetWrapS(proto::TextureFilter) override {}
    proto::TextureFilter GetWrapS() const override { return {}; }
    void SetWrapT(proto::TextureFilter) override {}
    proto::TextureFilter GetWrapT() const override { return {}; }
    void Clear(glm::vec4) override {}
    bool IsCubeMap() const override { return false; }
    std::vector<std::uint8_t> GetPixelsByte() const override { return pixels; }
    // Stays empty even after Update, as do the int and float variants; the stored bytes come back
    // only through GetPixelsByte.
    std::vector<std::uint16_t> GetPixelsShort() const override { return {}; }
    std::vector<std::uint32_t> GetPixelsInt() const override { return {}; }
    std::vector<float> GetPixelsFloat() const override { return {}; }
    // Takes over the caller's pixel vector instead of copying it, and stores size and bytes per
    // pixel exactly as passed. A 2 x 2 update at 4 bytes per pixel would carry 16 bytes, but that
    // relation is left to the caller.
    void Update(std::vector<std::uint8_t>&& new_pixels, glm::uvec2 new_size,
                std::uint8_t new_bytes_per_pixel) override {
        pixels = std::move(new_pixels);
        size = new_size;
        bytes_per_pixel = new_bytes_per_pixel;
    }

    // Public so that a test can preset or inspect the state without going through Update.
    std::vector<std::uint8_t> pixels;
    glm::uvec2 size = {1, 1};
    // Remains 0 until the first Update, which makes it usable as a sign that an update happened.
    // No getter here returns it.
    std::uint8_t bytes_per_pixel = 0;
};

// Remembers nothing but its name: texture ids that are added do not show up in the getters, and
// the scene mesh id reads 0 whatever was set.
class FakeProgram : public Fake<ProgramInterface> {
  public:
    using Fake::Fake;
    void AddInputTextureId(ObjectId) override {}
    void RemoveInputTextureId(ObjectId) override {}
    std::vector<ObjectId> GetInputTextureIds() const override { return {}; }
    void AddOutputTextureId(ObjectId) override {}
    void RemoveOutputTextureId(ObjectId) override {}
    std::vector<ObjectId> GetOutputTextureIds() const override { return {}; }
    std::string GetInputSceneRootName() const override { return {}; }
    void SetInputSceneRootName(const std::string&) override {}
    ObjectId GetInputSceneMeshId() const override { return 0; }
    void SetInputSceneMeshId(ObjectId) override {}
    void LinkShader() override {}
    void Use() override {}
    void Use(const UniformInterface&) override {}
    void UnUse() override {}
    std::vector<std::string> GetUniformNameList() const override { return {}; }
    void Uniform(const std::string&, const std::vector<std::int32_t>&, glm::uvec2) override {}
    void Uniform(const std::string&, const std::vector<float>&, glm::uvec2) override {}
    void Uniform(const std::string&, const std::vector<glm::vec4>&) override {}
    void Uniform(const std::string&, const std::vector<glm::vec3>&) override {}
    void Uniform(const std::string&, const std::vector<glm::vec2>&) override {}
    void Uniform(const std::string&, const glm::mat4&) override {}
    void Uniform(const std::string&, const glm::vec4&) override {}
    void Uniform(const std::string&, const glm::vec3&) override {}
    void Uniform(const std::string&, glm::vec2) override {}
    void Uniform(const std::string&, float) override {}
    void Uniform(const std::string&, int) override {}
    void Uniform(const std::string&, bool) override {}
    // Code that asks before setting a uniform will therefore skip the call on this fake.
    bool HasUniform(const std::string&) const override { return false; }
};

// Adding a texture reports false and the id list stays empty, so a caller that checks the result
// sees a refusal.
class FakeMaterial : public Fake<MaterialInterface> {
  public:
    using Fake::Fake;
    // Returns 0 even after SetProgramId, and the level passed in is not consulted.
    ObjectId GetProgramId(const LevelInterface&) override { return 0; }
    void SetProgramId(ObjectId) override {}
    void SetProgramName(const std::string&) override {}
    bool AddTextureId(ObjectId, const std::string&) override { return false; }
    bool HasTextureId(ObjectId) const override { return false; }
    bool RemoveTextureId(ObjectId) override { return false; }
    std::vector<ObjectId> GetIds() const override { return {}; }
    std::pair<std::string, int> EnableTextureId(ObjectId) override { return {}; }
    void DisableTextureId(ObjectId) override {}
    void DisableAll() override {}
};

// Copied data is dropped, so the size reads 0 after every Copy.
class FakeBuffer : public Fake<BufferInterface> {
  public:
    using Fake::Fake;
    void Copy(const std::vector<std::uint8_t>&) override {}
    void Copy(const std::vector<std::uint32_t>&) override {}
    void Copy(const std::vector<float>&) override {}
    void Copy(std::size_t, const void*) override {}
    void Clear() override {}
    std::size_t GetSize() const override { return 0; }
};

// Like a real static mesh, removes its buffers from the level when destroyed.
class FakeStaticMesh : public Fake<StaticMeshInterface> {
  public:
    // Without a level the ids are still kept and reported, but destruction removes nothing.
    FakeStaticMesh(std::string name, LevelInterface* level = nullptr,
                   std::vector<ObjectId> buffer_ids = {}, Journal* journal = nullptr)
        : Fake(std::move(name), journal), level_(level), buffer_ids_(std::move(buffer_ids)) {}
    // This body runs before the base destructor, so the buffers are removed before "~name" enters
    // the journal. The level is called back in the middle of the mesh's destruction and must still
    // accept RemoveBuffer at that point.
    ~FakeStaticMesh() override {
        if (level_ == nullptr) return;
        for (const ObjectId id : buffer_ids_) level_->RemoveBuffer(id);
    }
    // The first id given plays the point buffer: with ids 7 and 9 this returns 7, and 9 matters
    // only to the destructor. An empty list gives 0.
    ObjectId GetPointBufferId() const override { return buffer_ids_.empty() ? 0 : buffer_ids_[0]; }
    ObjectId GetColorBufferId() const override { return 0; }
    ObjectId GetNormalBufferId() const override { return 0; }
    ObjectId GetTextureBufferId() const override { return 0; }
    ObjectId GetIndexBufferId() const override { return 0; }
    std::size_t GetIndexSize() const override { return 0; }
    void SetIndexSize(std::size_t) override {}
    bool IsClearDepthBuffer() const override { return true; }
    void SetRenderPrimitive(proto::SceneStaticMesh::RenderPrimitiveEnum) override {}
    proto::SceneStaticMesh::RenderPrimitiveEnum GetRenderPrimitive() const override {
        return proto::SceneStaticMesh::TRIANGLE;
    }

  private:
    // Not owned; null turns the cleanup off.
    LevelInterface* level_;
    std::vector<ObjectId> buffer_ids_;
};

// A scene node that only has a name (and possibly a parent name).
class FakeNode : public NodeInterface {
  public:
    // The name lives in the interface's own storage, so it is set through the setters in the body
    // and not in an initializer.
    explicit FakeNode(std::string name, std::string parent_name = {}, Journal* journal = nullptr)
        : journal_(journal) {
        SetName(name);
        SetParentName(parent_name);
    }
    // The base part is still intact here, so GetName can be used to build the entry.
    ~FakeNode() override {
        if (journal_ != nullptr) journal_->push_back("~" + GetName());
    }
    // Identity at every time value, so a fake node adds no movement of its own to a hierarchy.
    glm::mat4 GetLocalModel(double) const override { return glm::mat4(1.0f); }
    ObjectId GetLocalMesh() const override { return 0; }

  private:
    Journal* journal_;
};

}  // namespace vessa::test
