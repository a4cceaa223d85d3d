// File storage over HTTP: metadata, download links, the three upload protocols, path checks and rules.

#include "EmulatorFixture.h"

#include <regex>

namespace sdk::cloud::emulator_testing {
namespace {

// Exercises object storage through HTTP and compares the answers with the emulator's own view and
// with the files on disk. SetUp signs in one user whom the tests share; UploadMultipart wraps
// bytes with MultipartBody and posts them, and DownloadLink reads an object's metadata to build a
// link that works without credentials. Tests often seed an object directly with PutObject, or by
// writing into the bucket folder, so that only the request under test goes over the network.
// Upload tests cover multipart, resumable and raw bodies, and the later ones cover names, access
// rules and deletion.
class EmulatorStorage : public EmulatorTest {
protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        // Comes after the base set-up because signing up needs the fixture to be ready.
        user = SignUp();
    }

    std::string MultipartBody(const json& metadata, std::string_view bytes, const std::string& type) const {
        // Metadata comes first and content second, each introduced by a boundary line, with the
        // trailing dashes closing the body. The replace handler matters for names that are not
        // UTF-8: by default dump() would throw on them before any request was sent.
        return "--" + kBoundary + "\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" +
               metadata.dump(-1, ' ', false, json::error_handler_t::replace) + "\r\n--" + kBoundary +
               "\r\nContent-Type: " + type + "\r\n\r\n" + std::string(bytes) + "\r\n--" + kBoundary + "--";
    }

    httplib::Result UploadMultipart(const std::string& name, std::string_view bytes,
                                    const httplib::Headers& auth) {
        // Credentials come from the caller, so the same helper serves ordinary users, the admin
        // key and requests with no user at all.
        httplib::Headers headers = auth;
        headers.emplace("X-Goog-Upload-Protocol", "multipart");
        return Client().Post(
            UploadPath(name), headers,
            MultipartBody({{"name", name}, {"contentType", "application/json"}}, bytes, "application/json"),
            "multipart/related; boundary=" + kBoundary);
    }

    // Metadata GET, then the link the SDK's "download URL" would give.
    std::string DownloadLink(const std::string& name) {
        auto result = Client().Get(ObjectPath(name), Auth(user));
        EXPECT_TRUE(result);
        // A fatal assertion cannot be used in a function that returns a value, so a missing
        // response is recorded above and the function leaves here before dereferencing it.
        if (!result) return {};
        EXPECT_EQ(result->status, 200) << result->body;
        // Tokens are listed with commas between them and the first is taken: "a,b" gives "a".
        // Without a comma, find() returns npos and substr() keeps the whole string.
        const std::string tokens = json::parse(result->body).value("downloadTokens", "");
        return ObjectPath(name) + "?alt=media&token=" + tokens.substr(0, tokens.find(','));
    }

    const std::string kBoundary = "vellora-boundary-1234";
    Session user;
};

TEST_F(EmulatorStorage, MetadataDescribesTheObjectAndItsLinkDownloadsTheBytes) {
    const std::string bytes = R"({"pos":[1,2,3]})";
    ASSERT_TRUE(emulator->PutObject("TransformData/hall.json", bytes, "application/json"));

    auto result = Client().Get(ObjectPath("TransformData/hall.json"), Auth(user));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    const json metadata = json::parse(result->body);
    EXPECT_EQ(metadata["name"], "TransformData/hall.json");
    EXPECT_EQ(metadata["bucket"], "vellora-demo.appspot.com");
    // Size is sent as a decimal string and not as a JSON number; these 15 bytes must read "15".
    // Generation and metageneration are strings as well.
    EXPECT_EQ(metadata["size"], std::to_string(bytes.size()));
    EXPECT_EQ(metadata["contentType"], "application/json");
    EXPECT_EQ(metadata["md5Hash"], Md5Base64(bytes));
    EXPECT_EQ(metadata["metageneration"], "1");
    EXPECT_EQ(metadata["contentEncoding"], "identity");
    EXPECT_EQ(metadata["storageClass"], "STANDARD");
    EXPECT_TRUE(metadata["generation"].is_string());
    // UTC with exactly three digits of milliseconds; regex_match requires the whole string to fit,
    // so nothing may follow the Z.
    const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    EXPECT_TRUE(std::regex_match(metadata["timeCreated"].get<std::string>(), time));
    EXPECT_TRUE(std::regex_match(metadata["updated"].get<std::string>(), time));
    EXPECT_FALSE(metadata["downloadTokens"].get<std::string>().empty());

    auto download = Client().Get(DownloadLink("TransformData/hall.json"));  // no Authorization header
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(download->body, bytes);
    EXPECT_EQ(download->get_header_value("Content-Type"), "application/json");

    // Spells out the Bearer scheme by hand instead of going through Auth.
    auto bearer =
        Client().Get(ObjectPath("TransformData/hall.json"), {{"Authorization", "Bearer " + user.idToken}});
    ASSERT_TRUE(bearer);
    EXPECT_EQ(bearer->status, 200);
}

TEST_F(EmulatorStorage, DownloadsHonourOneByteRange) {
    // Small objects go in one write, large ones by sendfile: both start where the range does.
    for (const size_t size : {size_t(1000), size_t(600) << 10}) {
        std::string bytes(size, '\0');
        // A repeating alphabet makes an offset error visible in the content: bytes 2 to 5 have to
        // be "cdef".
        for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
        const std::string name = "TransformData/range-" + std::to_string(size) + ".bin";
        ASSERT_TRUE(emulator->PutObject(name, bytes, "application/octet-stream"));
        // One link serves every range of this size, so the cases differ in the Range header alone.
        const std::string link = DownloadLink(name);
        const std::string total = "/" + std::to_string(size);
        struct Case {
            std::string range;
            int status;
            std::string body, contentRange;
        };
        // Both ends of a range are inclusive, so 2-5 is four bytes. For the 1000-byte object,
        // "990-" yields 990-999/1000 and "-3" yields 997-999/1000. A start equal to the size is
        // already past the last byte, which is why it gets 416.
        const std::vector<Case> cases{
            {"bytes=2-5", 206, bytes.substr(2, 4), "bytes 2-5" + total},
            {"bytes=990-", 206, bytes.substr(990), "bytes 990-" + std::to_string(size - 1) + total},
            {"bytes=-3", 206, bytes.substr(size - 3),
             "bytes " + std::to_string(size - 3) + "-" + std::to_string(size - 1) + total},
            {"bytes=" + std::to_string(size) + "-", 416, "", "bytes *" + total},
            {"bytes=0-1,4-5", 200, bytes, ""},  // several ranges: the whole object
            {"bytes=5-2", 200, bytes, ""},      // malformed: ignored
            {"items=0-1", 200, bytes, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(size) + " " + c.range);
            auto result = Client().Get(link, {{"Range", c.range}});
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, c.status);
            // The body of a 416 is not pinned down here; its Content-Range still is.
            if (c.status != 416) {
                EXPECT_EQ(result->body, c.body);
            }
            // A missing header reads as an empty string, so the cases answered with 200 also prove
            // that no Content-Range was sent.
            EXPECT_EQ(result->get_header_value("Content-Range"), c.contentRange);
        }
    }
}

TEST_F(EmulatorStorage, RefusalsUseTheServiceErrorBodies) {
    ASSERT_TRUE(emulator->PutObject("TransformData/hall.json", "{}"));
    // Whole bodies are compared, so an added field or changed wording fails the test. The two
    // spaces after "Not Found." are part of the expected text.
    const json denied{{"error", {{"code", 403}, {"message", "Permission denied."}}}};
    const json missing{
        {"error",
         {{"code", 404}, {"message", "Not Found.  Could not get object"}, {"status", "GET_OBJECT"}}}};
    struct Case {
        std::string what, path;
        httplib::Headers headers;
        int status;
        json body;
    };
    const std::string object = ObjectPath("TransformData/hall.json");
    // A bad token on an existing object is 403, whereas a missing object is 404 even when the
    // token means nothing.
    const std::vector<Case> cases{
        {"wrong token", object + "?alt=media&token=00000000-0000-4000-8000-000000000000", {}, 403, denied},
        {"empty token", object + "?alt=media&token=", {}, 403, denied},
        {"no token and no user", object + "?alt=media", {}, 403, denied},
        {"metadata without a user", object, {}, 403, denied},
        {"missing object", ObjectPath("TransformData/none.json"), Auth(user), 404, missing},
        {"missing object's media",
         ObjectPath("TransformData/none.json") + "?alt=media&token=x",
         {},
         404,
         missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = Client().Get(c.path, c.headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(json::parse(result->body, nullptr, false), c.body);
    }
    // The same address that was refused without a user works once one is signed in, with no token
    // needed.
    auto withUser = Client().Get(object + "?alt=media", Auth(user));
    ASSERT_TRUE(withUser);
    EXPECT_EQ(withUser->status, 200);
}

TEST_F(EmulatorStorage, FilesPutThereByHandGetMetadataOnFirstRead) {
    struct Case {
        std::string name, type;
    };
    // The type is derived from the file extension, and the last two cases show the fallback to a
    // generic binary type.
    const std::vector<Case> cases{
        {"ImageTargetList/list.json", "application/json"},
        {"ImageTargetList/list.csv", "text/csv"},
        {"Markers/a.jpg", "image/jpeg"},
        {"Markers/b.png", "image/png"},
        {"Bundles/hall.glb", "application/octet-stream"},
        {"Bundles/hall.assetbundle", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = "bytes of " + c.name;
        // Writes straight into the bucket folder, so the emulator has no metadata for the file
        // until the request below asks for it.
        WriteText(BucketDir() / c.name, bytes);
        auto result = Client().Get(ObjectPath(c.name), Auth(user));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
        const json metadata = json::parse(result->body);
        EXPECT_EQ(metadata["contentType"], c.type);
        EXPECT_EQ(metadata["md5Hash"], Md5Base64(bytes));
        EXPECT_EQ(metadata["size"], std::to_string(bytes.size()));
        auto download = Client().Get(DownloadLink(c.name));
        ASSERT_TRUE(download);
        EXPECT_EQ(download->body, bytes);
    }
    // A file changed behind the emulator's back is described afresh, keeping its link.
    const std::string link = DownloadLink("Markers/a.jpg");
    // The length changes from 22 to 29 bytes, so the replacement differs in size as well as in
    // content.
    WriteText(BucketDir() / "Markers/a.jpg", "new bytes, longer than before");
    const json metadata = *emulator->ObjectMetadata("Markers/a.jpg");
    EXPECT_EQ(metadata["md5Hash"], Md5Base64("new bytes, longer than before"));
    EXPECT_EQ(Client().Get(link)->body, "new bytes, longer than before");
}

TEST_F(EmulatorStorage, MultipartUploadAnswersTheMd5OfTheBytes) {
    std::string bytes = R"({"objects":[{"name":"vase","position":[0.5,1.25,-2]}]})";
    // The length must be given because the literal starts with a zero byte, which would otherwise
    // end the string at once. The 24 bytes also take in the literal's own terminating zero, so the
    // content has zero bytes at both ends of this tail.
    bytes += std::string("\0\r\n--not-the-boundary\r\n", 24);  // binary-safe, boundary-like content
    auto result = UploadMultipart("TransformData/hall.json", bytes, Auth(user));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    const json metadata = json::parse(result->body);
    EXPECT_EQ(metadata["md5Hash"], Md5Base64(bytes));
    EXPECT_EQ(metadata["name"], "TransformData/hall.json");
    EXPECT_EQ(metadata["contentType"], "application/json");
    // Read back twice, through the emulator and from the file itself, to show that the object is
    // stored on disk unaltered under its own name.
    EXPECT_EQ(emulator->ReadObject("TransformData/hall.json"), bytes);
    EXPECT_EQ(ReadText(BucketDir() / "TransformData/hall.json"), bytes);

    // Replacing keeps the download link and changes the digest.
    const std::string link = DownloadLink("TransformData/hall.json");
    auto again = UploadMultipart("TransformData/hall.json", "second", Auth(user));
    ASSERT_TRUE(again);
    EXPECT_EQ(json::parse(again->body)["md5Hash"], Md5Base64("second"));
    // Converted to numbers because a text comparison would put "10" before "9".
    EXPECT_GT(std::stoll(json::parse(again->body)["generation"].get<std::string>()),
              std::stoll(metadata["generation"].get<std::string>()));
    EXPECT_EQ(Client().Get(link)->body, "second");
}

TEST_F(EmulatorStorage, ResumableUploadInOneOrSeveralChunks) {
    // Both plans write to the same object, so the second also replaces what the first one stored.
    const std::vector<std::vector<std::string>> plans{{"whole object"}, {"first half, ", "second half"}};
    for (const auto& chunks : plans) {
        SCOPED_TRACE(chunks.size());
        httplib::Headers start = Auth(user);
        start.emplace("X-Goog-Upload-Protocol", "resumable");
        start.emplace("X-Goog-Upload-Command", "start");
        // Declares the type of the finished object. The chunks below are posted as octet-stream,
        // yet the stored type must come out as text/plain.
        start.emplace("X-Goog-Upload-Header-Content-Type", "text/plain");
        auto started = Client().Post(UploadPath("ImageTargetList/notes.txt"), start,
                                     R"({"name":"ImageTargetList/notes.txt"})", "application/json");
        ASSERT_TRUE(started);
        ASSERT_EQ(started->status, 200) << started->body;
        EXPECT_EQ(started->get_header_value("X-Goog-Upload-Status"), "active");
        const std::string url = started->get_header_value("X-Goog-Upload-URL");
        // rfind with position 0 tests for a prefix. It has to hold before the base URL is cut off
        // by length on the next line.
        ASSERT_EQ(url.rfind(emulator->baseUrl(), 0), 0u) << url;
        const std::string uploadPath = url.substr(emulator->baseUrl().size());

        std::string all;
        for (size_t i = 0; i < chunks.size(); ++i) {
            const bool last = i + 1 == chunks.size();
            httplib::Headers headers = Auth(user);
            headers.emplace("X-Goog-Upload-Command", last ? "upload, finalize" : "upload");
            // The offset is the number of bytes already sent: 0 for the first chunk, then 12 after
            // "first half, ". That is why the chunk is appended to the running total only once its
            // request has succeeded.
            headers.emplace("X-Goog-Upload-Offset", std::to_string(all.size()));
            auto sent = Client().Post(uploadPath, headers, chunks[i], "application/octet-stream");
            ASSERT_TRUE(sent);
            ASSERT_EQ(sent->status, 200) << sent->body;
            all += chunks[i];
            // The session stays active between chunks, and only the finalizing request ends it and
            // returns the object's metadata.
            EXPECT_EQ(sent->get_header_value("X-Goog-Upload-Status"), last ? "final" : "active");
            if (last) {
                EXPECT_EQ(json::parse(sent->body)["md5Hash"], Md5Base64(all));
                EXPECT_EQ(json::parse(sent->body)["contentType"], "text/plain");
            }
        }
        EXPECT_EQ(emulator->ReadObject("ImageTargetList/notes.txt"), all);
    }
}

TEST_F(EmulatorStorage, ResumableUploadRefusesAWrongOffsetAndUnknownSessions) {
    httplib::Headers start = Auth(user);
    start.emplace("X-Goog-Upload-Protocol", "resumable");
    start.emplace("X-Goog-Upload-Command", "start");
    // An empty body is accepted at the start, since the object name is already in the upload path.
    auto started = Client().Post(UploadPath("TransformData/r.json"), start, "", "application/json");
    ASSERT_TRUE(started);
    const std::string uploadPath =
        started->get_header_value("X-Goog-Upload-URL").substr(emulator->baseUrl().size());

    // Nothing has been sent in this session yet, so the only offset that fits is 0.
    httplib::Headers wrongOffset{{"X-Goog-Upload-Command", "upload, finalize"},
                                 {"X-Goog-Upload-Offset", "5"}};
    auto refused = Client().Post(uploadPath, wrongOffset, "abc", "application/octet-stream");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    // Correct in form and offset, but this id was never handed out, so it is answered as not found
    // and not as a bad request.
    auto unknown =
        Client().Post(UploadPath("TransformData/r.json") + "&upload_id=feed&upload_protocol=resumable",
                      {{"X-Goog-Upload-Command", "upload, finalize"}, {"X-Goog-Upload-Offset", "0"}}, "abc",
                      "application/octet-stream");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    // Both attempts asked to finalize, so this shows that a refused finalize creates no object.
    EXPECT_EQ(emulator->ReadObject("TransformData/r.json"), std::nullopt);
}

TEST_F(EmulatorStorage, RawMediaUploadStoresTheBodyAsIs) {
    // The protocol is chosen by a query parameter here, without any upload header. It is joined
    // with an ampersand because the upload path already carries a query.
    auto result = Client().Post(UploadPath("TransformData/raw.bin") + "&uploadType=media", Auth(user),
                                std::string("\x01\x02\x03", 3), "application/octet-stream");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(json::parse(result->body)["md5Hash"], Md5Base64(std::string("\x01\x02\x03", 3)));
    EXPECT_EQ(emulator->ReadObject("TransformData/raw.bin"), std::string("\x01\x02\x03", 3));
}

TEST_F(EmulatorStorage, UploadsOutsideTheRulesOrTheBucketWriteNothing) {
    // A folder beside the bucket that a symlink inside the bucket points at.
    const fs::path outside = dir.path() / "outside";
    // The target lies beside the bucket but still under the temporary folder, so the file listing
    // taken later covers it too.
    fs::create_directories(outside);
    fs::create_directories(BucketDir() / "TransformData");
    fs::create_directory_symlink(outside, BucketDir() / "TransformData" / "link");

    struct Case {
        std::string what, name;
        bool signedIn;
        int status;
    };
    // Names that break the naming rules get 400, while 403 is for a sound name that the user may
    // not write. "TransformData/../x.json" would resolve to a place inside the bucket and is
    // refused all the same: the segment itself is forbidden, wherever it leads.
    const std::vector<Case> cases{
        {"outside the writable prefixes", "Other/x.json", true, 403},
        {"no user", "TransformData/x.json", false, 403},
        {"dot-dot segment", "TransformData/../x.json", true, 400},
        {"dot-dot out of the bucket", "../../x.json", true, 400},
        {"absolute path", "/etc/passwd", true, 400},
        {"backslash", "TransformData\\..\\x.json", true, 400},
        {"control character", "TransformData/a\x01.json", true, 400},
        {"right-to-left override (U+202E)", "TransformData/a\u202Egnp.json", true, 400},
        {"next line (U+0085)", "TransformData/a\u0085.json", true, 400},
        {"noncharacter (U+FFFF)", "TransformData/a\uFFFF.json", true, 400},
        {"empty segment", "TransformData//x.json", true, 400},
        {"dot segment", "TransformData/./x.json", true, 400},
        {"through a symlink out of the bucket", "TransformData/link/x.json", true, 400},
        {"invalid UTF-8", "TransformData/\xFF.json", true, 400},
        // Found by fuzzing: a name the disk cannot hold was a 500 that named the server's folder.
        {"a segment too long for a file name", "TransformData/" + std::string(300, 'a') + ".json", true, 400},
    };
    // Taken after the folders and the link exist, so a difference at the end can only come from
    // the uploads.
    const auto before = FilesUnder(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = UploadMultipart(c.name, "payload", c.signedIn ? Auth(user) : httplib::Headers{});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << result->body;
        // Sends the same name as a plain body, so that the checks are shown to hold for more than
        // one upload protocol.
        auto raw = Client().Post(UploadPath(c.name), c.signedIn ? Auth(user) : httplib::Headers{}, "payload",
                                 "application/octet-stream");
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->status, c.status) << raw->body;
        std::string error;
        // PutObject takes no user, so only the malformed names are expected to fail there. The
        // names answered with 403 are left out because this call could store them and upset the
        // final comparison.
        if (c.status == 400) {
            EXPECT_FALSE(emulator->PutObject(c.name, "payload", "", &error));
        }
    }
    EXPECT_EQ(FilesUnder(dir.path()), before);
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(EmulatorStorage, StaffRuleLimitsWritersToListedUsers) {
    const Session other = SignUp();
    // Starts from the rules in force and changes one field, so the other rules keep applying.
    AccessRules rules = emulator->rules();
    rules.staffUserIds = {user.localId};
    emulator->SetRules(rules);
    // This user is signed in and the path is writable, so absence from the list is the only ground
    // for refusal.
    auto refused = UploadMultipart("TransformData/staff.json", "{}", Auth(other));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    auto allowed = UploadMultipart("TransformData/staff.json", "{}", Auth(user));
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 200);
    // The admin key is bound neither by the staff list nor by the writable prefixes: this folder
    // is not among those that users may write to.
    auto admin = UploadMultipart("Anywhere/by-admin.json", "{}", AdminHeader());
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->status, 200);
}

TEST_F(EmulatorStorage, StaffOnlyWithAnEmptyListLeavesWritesToTheAdminKey) {
    AccessRules rules = emulator->rules();
    // The staff list is left empty, so with this flag set no signed-in user qualifies as a writer.
    rules.storageWritesOnlyByStaff = true;
    emulator->SetRules(rules);
    // A direct call still stores an object under the strict rules, which gives the overwrite and
    // the removal below something to attack.
    ASSERT_TRUE(emulator->PutObject("TransformData/kept.json", "{\"kept\":1}"));
    auto upload = UploadMultipart("TransformData/garbage.json", "garbage", Auth(user));
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 403);
    // Creating, overwriting and deleting are tried separately, since each must be refused for the
    // object to stay as it was.
    auto overwrite =
        Client().Post(UploadPath("TransformData/kept.json"), Auth(user), "garbage", "text/plain");
    ASSERT_TRUE(overwrite);
    EXPECT_EQ(overwrite->status, 403);
    auto removal = Client().Delete(ObjectPath("TransformData/kept.json"), Auth(user));
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->status, 403);
    EXPECT_EQ(emulator->ReadObject("TransformData/kept.json"), "{\"kept\":1}");
    auto admin = UploadMultipart("TransformData/by-admin.json", "{}", AdminHeader());
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->status, 200);
    // The flag stays on; listing the user is enough to open writes again.
    rules.staffUserIds = {user.localId};
    emulator->SetRules(rules);
    auto staff = UploadMultipart("TransformData/by-staff.json", "{}", Auth(user));
    ASSERT_TRUE(staff);
    EXPECT_EQ(staff->status, 200);
}

TEST_F(EmulatorStorage, DeleteRemovesTheObjectAndItsMetadata) {
    ASSERT_TRUE(emulator->PutObject("TransformData/gone.json", "{}"));
    // Removal without a user is refused first, and the object has to survive that for the next
    // request to succeed.
    auto denied = Client().Delete(ObjectPath("TransformData/gone.json"));
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->status, 403);
    auto deleted = Client().Delete(ObjectPath("TransformData/gone.json"), Auth(user));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, 204);
    EXPECT_FALSE(fs::exists(BucketDir() / "TransformData/gone.json"));
    // This was the only object stored in the test, so the bucket's metadata folder must be left
    // with no entries at all.
    EXPECT_TRUE(fs::is_empty(DataDir() / "storage-meta" / emulator->bucket()));
    // A read can create metadata for a file found on disk, so this also confirms that nothing is
    // left to bring the object back.
    auto again = Client().Get(ObjectPath("TransformData/gone.json"), Auth(user));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 404);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
