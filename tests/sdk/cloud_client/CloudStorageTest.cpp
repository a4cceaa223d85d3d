// Storage against the real emulator on loopback: download links and their bytes, uploads answered with
// the stored object's MD5, refused paths that write nothing, and the faults of a bad cloud.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "engine/web/HttpClient.h"
#include "tests/sdk/cloud_client/CloudClientFixture.h"

namespace cloud_client_test {
namespace {

using namespace std::chrono_literals;
using sdk::cloud::CloudErrorKind;
using sdk::cloud::Fault;
using sdk::cloud::UploadResult;

// Exercises storage downloads and uploads against the emulator, and checks results from both ends:
// what the client reports and what the emulator has stored. Link requests return tasks that Await
// drives from the main thread, while uploads report through a callback whose thread is recorded
// and compared with the test's own. The MD5 computed here with OpenSSL is the independent value
// that an upload's reported hash must equal. Refused or failed calls must return the right error
// kind, and refused uploads must leave the stored files as they were.
std::string Base64Md5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    unsigned char encoded[64];
    // An MD5 digest is 16 bytes, which encode to 24 characters and a terminating NUL, well within
    // the 64-byte buffer. The returned size leaves out the NUL.
    const int size = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
}

// Adds a blocking upload to the shared fixture and remembers the thread that built it, which is
// the one the test body runs on.
class CloudStorageTest : public CloudClientTest {
protected:
    std::pair<UploadResult, std::thread::id> Upload(const std::string& path, const std::string& bytes,
                                                    std::optional<double> timeout = {}) {
        // The callback writes into this object through a pointer, so it has to stay in scope while
        // Wait blocks. Wait does not run the main-thread queue, so a completion posted there would
        // never arrive and the test would fail after 20 seconds.
        Completion<UploadResult> done;
        cloud().storage().PutBytesAsync(path, bytes, "", done.Callback(), timeout);
        return done.Wait();
    }
    std::thread::id mainThread_ = std::this_thread::get_id();
};

TEST_F(CloudStorageTest, ADownloadLinkServesTheStoredBytes) {
    SignIn();
    // The explicit length of 14 keeps the embedded NUL and what follows it; without it the literal
    // would end after "bundle".
    const std::string bytes = std::string("bundle\0bytes\r\n", 14) + std::string(100000, 'z');
    // The second path needs escaping in a URL: an unescaped "#" would start a fragment and cut the
    // object name short.
    for (const std::string path :
         {"AssetBundles/BS/2020_1_17/android/m-bs-18.assetbundle", "Languages/한글 파일 #1.csv"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(emulator().PutObject(path, bytes));
        const auto link = Await(cloud().storage().GetDownloadUrlAsync(path));
        ASSERT_TRUE(link.ok()) << link.error.message;
        // The token is not predictable, so the link is compared up to "token=" only; rfind with
        // position 0 tests for a prefix.
        EXPECT_EQ(link.url.rfind(cloud().storage().ObjectUrl(path) + "?alt=media&token=", 0), 0u) << link.url;
        const auto response = Await(engine::HttpClient(&transport_).GetAsync(link.url, 5.0));
        EXPECT_EQ(response.status, 200);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing 100,000 bytes into the test
        // log.
        EXPECT_TRUE(response.body == bytes);
    }
}

TEST_F(CloudStorageTest, LinksForMissingOrForbiddenObjectsFail) {
    // The object exists, so the failure that follows comes from the missing user and not from a
    // missing file. That read therefore has to run before SignIn.
    ASSERT_TRUE(emulator().PutObject("ImageTargetList/ImageTargetListData.json", "[]"));
    const auto denied =
        Await(cloud().storage().GetDownloadUrlAsync("ImageTargetList/ImageTargetListData.json"));
    EXPECT_EQ(denied.error.kind, CloudErrorKind::PermissionDenied) << denied.error.message;

    SignIn();
    const auto missing = Await(cloud().storage().GetDownloadUrlAsync("TransformData/android/BS/none.json"));
    EXPECT_EQ(missing.error.kind, CloudErrorKind::NotFound);
    EXPECT_NE(missing.error.message.find("object not found"), std::string::npos) << missing.error.message;
    EXPECT_TRUE(missing.url.empty());
}

TEST_F(CloudStorageTest, AnUploadReportsTheMd5OfTheBytesOnTheWorkerThread) {
    SignIn();
    std::string binary(256 * 1024, '\0');
    // Fills the buffer with varied bytes, zero and non-ASCII values among them: i = 1 gives 7919
    // >> 3 = 989, whose low byte is 221.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919) >> 3);
    // Covers JSON, an empty body, 256 KiB of binary, and text that resembles multipart boundaries,
    // which must be stored as plain content.
    for (const std::string& bytes : {std::string("{\"version\":3}"), std::string(), binary,
                                     std::string("--vellora-0000\r\n--\r\n\r\n")}) {
        SCOPED_TRACE(bytes.size());
        // The path is the same for each body, so every upload after the first must also replace
        // the earlier object.
        const std::string path = "TransformData/android/SP/m-sg-12.json";
        const auto [result, thread] = Upload(path, bytes);
        ASSERT_TRUE(result.ok()) << result.error.message;
        EXPECT_EQ(result.md5Hash, Base64Md5(bytes));
        EXPECT_NE(thread, mainThread_);
        EXPECT_TRUE(emulator().ReadObject(path) == bytes);
    }
}

TEST_F(CloudStorageTest, UploadsOutsideTheAllowedFoldersOrWithDotDotWriteNothing) {
    SignIn();
    ASSERT_TRUE(emulator().PutObject("TransformData/keep.json", "{}"));
    // Taken after keep.json is stored, so the final comparison would reveal a file added, removed
    // or renamed by a refused upload.
    const auto before = StoredFiles();
    struct Case {
        std::string path;
        CloudErrorKind kind;
    };
    // The first path is well formed and is denied for its folder. The others are malformed: a ".."
    // segment, a leading or doubled slash, backslashes, or no name at all.
    const Case cases[] = {
        {"Markers/m-bs-01.jpg", CloudErrorKind::PermissionDenied},  // the emulator's access rules
        {"TransformData/../Markers/m-bs-01.jpg", CloudErrorKind::InvalidArgument},
        {"TransformData/android/..", CloudErrorKind::InvalidArgument},
        {"/TransformData/x.json", CloudErrorKind::InvalidArgument},
        {"TransformData//x.json", CloudErrorKind::InvalidArgument},
        {"TransformData\\..\\x.json", CloudErrorKind::InvalidArgument},
        {"", CloudErrorKind::InvalidArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto [result, thread] = Upload(c.path, "payload");
        EXPECT_EQ(result.error.kind, c.kind) << result.error.message;
        EXPECT_TRUE(result.md5Hash.empty());
    }
    EXPECT_EQ(StoredFiles(), before);
}

TEST_F(CloudStorageTest, AnUploadWithoutAUserIsDenied) {
    const auto [result, thread] = Upload("TransformData/android/BS/m-bs-18.json", "{}");
    EXPECT_EQ(result.error.kind, CloudErrorKind::PermissionDenied) << result.error.message;
    EXPECT_NE(thread, mainThread_);
    // The denial must also hold on the emulator's side, where no object may exist at this path.
    EXPECT_FALSE(emulator().ReadObject("TransformData/android/BS/m-bs-18.json"));
}

TEST_F(CloudStorageTest, FaultsOfTheCloudComeBackAsTheirKind) {
    SignIn();
    // With the object in place, a NotFound below can come from the injected fault alone, and the
    // last read can succeed.
    ASSERT_TRUE(emulator().PutObject("TransformData/android/BS/m-bs-18.json", "{}"));
    struct Case {
        const char* name;
        Fault fault;
        CloudErrorKind kind;
    };
    const Case cases[] = {
        {"not found", AnswerWith(404, R"({"error":{"code":404,"message":"Not Found."}})"),
         CloudErrorKind::NotFound},
        {"server error", AnswerWith(500), CloudErrorKind::ServerError},
        {"slower than the time-out", Delayed(3000ms), CloudErrorKind::Timeout},
        {"dropped connection", Dropped(), CloudErrorKind::Network},
        {"not JSON", AnswerWith(200, "<html>", "text/html"), CloudErrorKind::BadAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault is registered without a particular method because both the link request and
        // the upload below have to meet it.
        const auto id = emulator().faults().Add(On("", "/v0/b/*", c.fault));
        const auto link =
            Await(cloud().storage().GetDownloadUrlAsync("TransformData/android/BS/m-bs-18.json", 0.5));
        EXPECT_EQ(link.error.kind, c.kind) << link.error.message;
        // The 0.5-second limit makes the 3-second delay end in Timeout, for the upload just as for
        // the link.
        const auto [upload, thread] = Upload("TransformData/android/BS/m-bs-18.json", "{\"v\":2}", 0.5);
        EXPECT_EQ(upload.error.kind, c.kind) << upload.error.message;
        EXPECT_NE(thread, mainThread_);
        emulator().faults().Remove(id);
    }
    // Shows that the failures left the client usable once the last fault was removed.
    EXPECT_TRUE(Await(cloud().storage().GetDownloadUrlAsync("TransformData/android/BS/m-bs-18.json")).ok());
}

}  // namespace
}  // namespace cloud_client_test
