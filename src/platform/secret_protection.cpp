/*
 * Seals a secret into a self-describing blob and opens it again, using one AES-256-GCM key kept in
 * a file in the user's config folder. Both public functions first get the key through load_key,
 * which takes a lock file, checks the key file and, for protecting only, creates or replaces it.
 * The blob is then assembled or split by fixed offsets and passed to encrypt or decrypt. Results
 * go into local buffers and are moved to the caller's object as the last step, so a failure leaves
 * that object as it was. Errors travel back as text, and an empty string means success.
 */
#include "platform/secret_protection.h"

#include "platform/file_descriptor.h"
#include "platform/file_lock.h"
#include "platform/folders.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qelt::platform {
namespace {

// Blob layout: "QSEC", u32 version (little-endian), 12-byte nonce, cipher text, 16-byte tag.
// The magic and version are authenticated with the text.
constexpr std::array<std::uint8_t, 8> blob_header = {'Q', 'S', 'E', 'C', 1, 0, 0, 0};
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;
constexpr std::size_t key_size = 32;
constexpr const char* key_file_name = "secret.key";

// The key lives only in this buffer and in the key file; it is wiped when the buffer goes away.
struct SECRET_KEY {
    std::array<std::uint8_t, key_size> bytes{};
    ~SECRET_KEY() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

struct CIPHER_CONTEXT_DELETER {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CIPHER_CONTEXT = std::unique_ptr<EVP_CIPHER_CTX, CIPHER_CONTEXT_DELETER>;

// Why a key file cannot be used. A key that others may read is spent, and one of the wrong size
// opens nothing: both may be replaced by a fresh key. A key that is not a plain file of this user
// is left alone, because it is not ours to delete.
enum class KEY_FAULT { none, replaceable, foreign };

// Checks the descriptor that will be read, not the path, so the file cannot be swapped between
// check and read. Ownership is tested before permissions and size: another user's file must come
// out as foreign, never as replaceable, because load_key deletes replaceable files.
KEY_FAULT read_key_file(int fd, const std::filesystem::path& file, SECRET_KEY& key, std::string& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = describe_failure("无法读取密钥文件", file, errno);
        return KEY_FAULT::foreign;
    }
    if (!S_ISREG(info.st_mode)) {
        error = describe_failure("密钥文件不是普通文件：", file, 0);
        return KEY_FAULT::foreign;
    }
    if (info.st_uid != ::geteuid()) {
        error = describe_failure("密钥文件不属于当前用户：", file, 0);
        return KEY_FAULT::foreign;
    }
    // The mask picks the group and other bits: 0640 & 077 is 040 and is refused, while 0600 and
    // 0400 give 0 and pass.
    if ((info.st_mode & 077) != 0) {
        error = describe_failure("密钥文件的权限不安全（只允许本人读写）：", file, 0);
        return KEY_FAULT::replaceable;
    }
    if (info.st_size != static_cast<off_t>(key_size)) {
        error = describe_failure("密钥文件的大小不对：", file, 0);
        return KEY_FAULT::replaceable;
    }
    // The size was right a moment ago, so a short or failed read says nothing about the key
    // itself. Reporting it as foreign keeps load_key from deleting a key that may still be good.
    ssize_t got = ::pread(fd, key.bytes.data(), key.bytes.size(), 0);
    if (got != static_cast<ssize_t>(key_size)) {
        error = describe_failure("无法读取密钥文件", file, got < 0 ? errno : 0);
        return KEY_FAULT::foreign;
    }
    return KEY_FAULT::none;
}

// Must run under load_key's lock with no file at the path. The random bytes are drawn first, so a
// failing generator leaves no file behind. On success the caller's key already holds what was
// written and need not be read back.
std::string create_key_file(const std::filesystem::path& file, SECRET_KEY& key) {
    if (RAND_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1)
        return "无法生成随机密钥。";
    // O_EXCL refuses an existing name, symbolic links included, so the key never lands in a file
    // that somebody else prepared.
    CFileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.is_open())
        return describe_failure("无法创建密钥文件", file, errno);
    ssize_t put = ::write(fd.get(), key.bytes.data(), key.bytes.size());
    // A partly written or unsynced key must not stay, or later secrets could depend on a key that
    // does not survive a crash. errno is copied before unlink can overwrite it.
    if (put != static_cast<ssize_t>(key_size) || ::fsync(fd.get()) != 0) {
        int error_number = put < 0 ? errno : 0;
        ::unlink(file.c_str());
        return describe_failure("无法写入密钥文件", file, error_number);
    }
    return {};
}

// Loads the user's key under the key's lock file, so nobody reads a key that is still being
// written. With create, a missing key is made and a spent or damaged one replaced; whatever it
// protected is lost with it, and the user signs in again.
std::string load_key(bool create, SECRET_KEY& key) {
    std::filesystem::path folder = config_folder();
    if (folder.empty())
        return "找不到用户的设置文件夹。";
    std::filesystem::path file = folder / key_file_name;
    // A reader without a key stops here, before the folder or the lock is touched.
    if (!create && ::access(file.c_str(), F_OK) != 0)
        return describe_failure("无法打开密钥文件", file, errno);
    if (create) {
        if (std::string error = create_private_folder(folder); !error.empty())
            return error;
    }
    std::filesystem::path lock_file = file;
    lock_file += ".lock";
    CFileLock lock;
    if (std::string error = lock.acquire(lock_file); !error.empty())
        return error;
    // O_NONBLOCK keeps the open from hanging on a FIFO, which read_key_file then rejects as not a
    // regular file. O_NOFOLLOW makes a symbolic link fail to open, and that ends in the error
    // branch below.
    CFileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.is_open()) {
        std::string error;
        const KEY_FAULT fault = read_key_file(fd.get(), file, key, error);
        // This also is the success path: with KEY_FAULT::none the error is empty and the key is
        // filled.
        if (fault != KEY_FAULT::replaceable || !create)
            return error;
        // The old name has to go first, because create_key_file opens with O_EXCL.
        if (::unlink(file.c_str()) != 0)
            return describe_failure("无法替换密钥文件", file, errno);
    } else if (errno != ENOENT || !create) {
        return describe_failure("无法打开密钥文件", file, errno);
    }
    return create_key_file(file, key);
}

// Writes exactly plain.size() bytes to out, since GCM adds no padding, and tag_size bytes to tag.
// The order of calls matters: cipher, nonce length, key and nonce, header, text, tag. The header
// goes in with a null output, which authenticates it without encrypting it. The first failing step
// ends the chain.
bool encrypt(const SECRET_KEY& key, std::span<const std::uint8_t> nonce, std::string_view plain,
             std::uint8_t* out, std::uint8_t* tag) {
    CIPHER_CONTEXT context(EVP_CIPHER_CTX_new());
    int length = 0;
    return context && plain.size() <= INT_MAX &&
           EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
           EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.bytes.data(), nonce.data()) == 1 &&
           EVP_EncryptUpdate(context.get(), nullptr, &length, blob_header.data(), blob_header.size()) == 1 &&
           EVP_EncryptUpdate(context.get(), out, &length, reinterpret_cast<const std::uint8_t*>(plain.data()),
                             static_cast<int>(plain.size())) == 1 &&
           EVP_EncryptFinal_ex(context.get(), out + length, &length) == 1 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tag_size, tag) == 1;
}

// Mirrors encrypt and must feed the same header, or the tag will not match. Plain text reaches out
// before EVP_DecryptFinal_ex has verified the tag, so after a false result the caller must discard
// what out holds.
bool decrypt(const SECRET_KEY& key, std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> cipher,
             std::span<const std::uint8_t> tag, std::uint8_t* out) {
    CIPHER_CONTEXT context(EVP_CIPHER_CTX_new());
    std::array<std::uint8_t, tag_size> expected_tag{};
    // The OpenSSL control call takes a non-const pointer, hence a copy. The tag must hold at least
    // tag_size bytes.
    std::memcpy(expected_tag.data(), tag.data(), tag_size);
    int length = 0;
    return context && cipher.size() <= INT_MAX &&
           EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
           EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.bytes.data(), nonce.data()) == 1 &&
           EVP_DecryptUpdate(context.get(), nullptr, &length, blob_header.data(), blob_header.size()) == 1 &&
           EVP_DecryptUpdate(context.get(), out, &length, cipher.data(), static_cast<int>(cipher.size())) == 1 &&
           EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tag_size, expected_tag.data()) == 1 &&
           EVP_DecryptFinal_ex(context.get(), out + length, &length) == 1;
}

}  // namespace

std::string protect_secret(std::string_view plain, std::vector<std::uint8_t>& blob) {
    SECRET_KEY key;
    if (std::string error = load_key(true, key); !error.empty())
        return error;
    // For a 5-byte secret this is 8 + 12 + 5 + 16 = 41 bytes: nonce at 8, cipher text at 20, tag
    // at 25.
    std::vector<std::uint8_t> out(blob_header.size() + nonce_size + plain.size() + tag_size);
    std::copy(blob_header.begin(), blob_header.end(), out.begin());
    std::span<std::uint8_t> nonce(out.data() + blob_header.size(), nonce_size);
    // Each blob needs a new nonce: repeating one under the same key breaks GCM's secrecy and its
    // authentication.
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
        return "无法生成随机数。";
    std::uint8_t* cipher = nonce.data() + nonce_size;
    if (!encrypt(key, nonce, plain, cipher, cipher + plain.size()))
        return "无法加密。";
    blob = std::move(out);
    return {};
}

std::string unprotect_secret(std::span<const std::uint8_t> blob, std::string& plain) {
    // The shortest valid blob is 8 + 12 + 16 = 36 bytes and holds an empty secret. This test also
    // keeps the subtraction for the cipher length below from wrapping. Another version number
    // fails the header comparison.
    if (blob.size() < blob_header.size() + nonce_size + tag_size ||
        !std::equal(blob_header.begin(), blob_header.end(), blob.begin()))
        return "受保护的数据格式不对。";
    SECRET_KEY key;
    // Passing false means that opening a blob never creates or replaces a key; a new key could not
    // open it anyway.
    if (std::string error = load_key(false, key); !error.empty())
        return error;
    std::span<const std::uint8_t> nonce = blob.subspan(blob_header.size(), nonce_size);
    std::span<const std::uint8_t> cipher =
        blob.subspan(blob_header.size() + nonce_size, blob.size() - blob_header.size() - nonce_size - tag_size);
    std::span<const std::uint8_t> tag = blob.last(tag_size);
    std::string out(cipher.size(), '\0');
    if (!decrypt(key, nonce, cipher, tag, reinterpret_cast<std::uint8_t*>(out.data()))) {
        // Wipes the unverified text that decrypt may have left.
        OPENSSL_cleanse(out.data(), out.size());
        return "受保护的数据已损坏，或不是当前用户保护的。";
    }
    plain = std::move(out);
    return {};
}

}  // namespace qelt::platform
