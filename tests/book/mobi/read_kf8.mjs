// Reads a Kindle (KF8) book with @lingo-reader/mobi-parser, a reader derived
// from Foliate's, and prints what it finds as JSON: the metadata, the
// fixed-layout declarations, and for each spine item in order the image it
// shows (size and SHA-256 of its bytes, and with --bytes the bytes in hex)
// and the size its markup gives it.
//
// The parser resolves "kindle:embed:" numbers in base 36 where the format
// (and Foliate) use base 32, which differs from the 32nd resource on; so the
// script takes each page's markup as the parser assembles it, reads the
// resource number in base 32, and has the parser load that resource.
import { createHash } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { initKf8File } from '@lingo-reader/mobi-parser';

const book = process.argv[2];
const withBytes = process.argv.includes('--bytes');
if (!book) {
  console.error('usage: node read_kf8.mjs BOOK.azw3 [--bytes]');
  process.exit(2);
}
const scratch = mkdtempSync(join(tmpdir(), 'kf8-read-'));
try {
  const kf8 = await initKf8File(book, scratch);
  const metadata = kf8.getMetadata();
  const exth = kf8.mobiFile.exth ?? {};
  const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
  const spine = kf8.getSpine().map((chapter) => {
    const markup = kf8.loadText(chapter);
    const embed = markup.match(/kindle:embed:(\w+)\?mime=([\w/+.-]+)/);
    const size = markup.match(/<img[^>]*\swidth="(\d+)"[^>]*\sheight="(\d+)"/);
    const viewport = markup.match(/name="viewport" content="width=(\d+), height=(\d+)"/);
    const page = { id: chapter.id, hasHead: /<head[^>]*>[\s\S]*<\/head>/.test(markup) };
    if (embed) {
      const resource = kf8.mobiFile.loadResource(Number.parseInt(embed[1], 32) - 1);
      page.mime = embed[2];
      page.type = resource.type;
      page.bytes = resource.raw.length;
      page.sha256 = sha256(resource.raw);
      if (withBytes) page.hex = Buffer.from(resource.raw).toString('hex');
    }
    if (size) page.img = `${size[1]}x${size[2]}`;
    if (viewport) page.viewport = `${viewport[1]}x${viewport[2]}`;
    // The parser's own reading of the page must find its body too.
    page.body = kf8.loadChapter(chapter.id)?.html.includes('<img') ?? false;
    return page;
  });
  // The parser's getCoverImage takes a cover offset of 0 (the first
  // resource, as a comic's cover is) for none; read the EXTH offset itself.
  const cover = exth.coverOffset === undefined ? undefined
    : kf8.mobiFile.loadResource(exth.coverOffset);
  console.log(JSON.stringify({
    title: metadata.title,
    author: metadata.author,
    publisher: metadata.publisher,
    description: metadata.description,
    published: metadata.published,
    language: metadata.language,
    identifier: metadata.identifier,
    direction: exth.pageProgressionDirection ?? '',
    fixedLayout: exth.fixedLayout ?? '',
    originalResolution: exth.originalResolution ?? '',
    asin: exth.asin ?? '',
    coverSha256: cover ? sha256(cover.raw) : '',
    spine,
  }));
  kf8.destroy();
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
