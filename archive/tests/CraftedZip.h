#pragma once

// Zip archives put together byte by byte, so that a test or a benchmark can make what no honest
// writer makes: directories whose entries share one piece of data, directories of millions of
// entries, entries that inflate a thousandfold.

#include <QByteArray>
#include <QtEndian>

#include <vector>
#include <zlib.h>

// An entry's content as an archive holds it.
struct CraftedContent
{
    quint16 method = 0;
    quint32 crc = 0;
    quint32 size = 0;
    QByteArray stored;
    // General purpose bits: 1 says the bytes are encrypted.
    quint16 flags = 0;

    static CraftedContent Stored(const QByteArray& content)
    {
        return { 0, Crc(content), quint32(content.size()), content };
    }

    static CraftedContent Deflated(const QByteArray& content)
    {
        z_stream stream {};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        QByteArray out(qsizetype(deflateBound(&stream, uLong(content.size()))), Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
        stream.avail_in = uInt(content.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        out.truncate(qsizetype(stream.total_out));
        deflateEnd(&stream);
        return { Z_DEFLATED, Crc(content), quint32(content.size()), out };
    }

private:
    static quint32 Crc(const QByteArray& content)
    {
        return quint32(
            crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(content.constData()), size_t(content.size())));
    }
};

class CraftedZip final
{
public:
    // The content's local header and bytes; the offset by which directory entries name them.
    qint64 AddData(const QByteArray& name, const CraftedContent& content)
    {
        const Data data { bytes_.size(), name.size(), content.method, content.crc, content.size,
            quint32(content.stored.size()), content.flags };
        Append(bytes_, quint32(0x04034b50));
        AppendHeaderFields(bytes_, data);
        Append(bytes_, quint16(name.size()));
        Append(bytes_, quint16(0));
        bytes_ += name;
        bytes_ += content.stored;
        data_.push_back(data);
        return data.offset;
    }

    // A directory entry for the data at the offset; its name must be as long as the name the
    // data's local header carries.
    void AddEntry(const QByteArray& name, qint64 dataOffset)
    {
        const Data* data = &data_.back();
        for (const Data& candidate : data_) {
            if (candidate.offset == dataOffset)
                data = &candidate;
        }
        Q_ASSERT(data->offset == dataOffset && data->nameSize == name.size());
        Append(directory_, quint32(0x02014b50));
        Append(directory_, quint16(20));
        AppendHeaderFields(directory_, *data);
        Append(directory_, quint16(name.size()));
        // Extra field, comment, disk, internal and external attributes.
        Append(directory_, quint16(0));
        Append(directory_, quint16(0));
        Append(directory_, quint16(0));
        Append(directory_, quint16(0));
        Append(directory_, quint32(0));
        Append(directory_, quint32(data->offset));
        directory_ += name;
        ++entries_;
    }

    // The content, deflated, under an entry of its own.
    void Add(const QByteArray& name, const QByteArray& content)
    {
        AddEntry(name, AddData(name, CraftedContent::Deflated(content)));
    }

    // The whole archive; a directory of more entries than the plain end record counts gets the
    // zip64 end records too.
    QByteArray Finish()
    {
        const qint64 directoryOffset = bytes_.size();
        const qint64 directorySize = directory_.size();
        bytes_ += directory_;
        directory_.clear();
        const bool zip64 = entries_ > 0xFFFF;
        if (zip64) {
            const qint64 endOffset = bytes_.size();
            Append(bytes_, quint32(0x06064b50));
            Append(bytes_, quint64(44));
            Append(bytes_, quint16(45));
            Append(bytes_, quint16(45));
            Append(bytes_, quint32(0));
            Append(bytes_, quint32(0));
            Append(bytes_, quint64(entries_));
            Append(bytes_, quint64(entries_));
            Append(bytes_, quint64(directorySize));
            Append(bytes_, quint64(directoryOffset));
            Append(bytes_, quint32(0x07064b50));
            Append(bytes_, quint32(0));
            Append(bytes_, quint64(endOffset));
            Append(bytes_, quint32(1));
        }
        Append(bytes_, quint32(0x06054b50));
        Append(bytes_, quint16(0));
        Append(bytes_, quint16(0));
        Append(bytes_, quint16(zip64 ? 0xFFFF : entries_));
        Append(bytes_, quint16(zip64 ? 0xFFFF : entries_));
        Append(bytes_, quint32(zip64 ? 0xFFFFFFFF : directorySize));
        Append(bytes_, quint32(zip64 ? 0xFFFFFFFF : directoryOffset));
        Append(bytes_, quint16(0));
        return bytes_;
    }

private:
    // A piece of data as directory entries name it.
    struct Data
    {
        qint64 offset = 0;
        qsizetype nameSize = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 size = 0;
        quint32 storedSize = 0;
        quint16 flags = 0;
    };

    // The fields from "version needed" to the uncompressed size, alike in both headers.
    static void AppendHeaderFields(QByteArray& to, const Data& data)
    {
        Append(to, quint16(20));
        Append(to, data.flags);
        Append(to, data.method);
        Append(to, quint32(0));
        Append(to, data.crc);
        Append(to, data.storedSize);
        Append(to, data.size);
    }

    template <typename T> static void Append(QByteArray& to, T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        to.append(bytes, sizeof(T));
    }

    QByteArray bytes_;
    QByteArray directory_;
    qint64 entries_ = 0;
    std::vector<Data> data_;
};
