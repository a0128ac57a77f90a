// A WebDAV server held in memory that answers what a real one will not do on demand, chosen by
// words in the path: "short" files keep only 5 bytes, "forbidden" PUTs get 403, "slow" uploads
// are read at a trickle, "nolength" PROPFINDs omit the size, "silent" PROPFINDs are never
// answered, and a depth-1 PROPFIND of "/big/" returns some 300 KB. MKCOL on an existing folder
// gets 405. GET /__state answers {files: {path: size}, folders, log, receiving} as JSON.
// Usage: node webdav_script_server.mjs PORT   (login from DAV_USER and DAV_PASS)
import http from 'node:http';

const port = Number(process.argv[2]);
const login = 'Basic ' + Buffer.from(`${process.env.DAV_USER}:${process.env.DAV_PASS}`).toString('base64');
const files = new Map();
const folders = new Set(['/']);
const log = [];
let receiving = 0;

const parentOf = (path) => path.replace(/\/+$/, '').replace(/\/[^/]*$/, '') + '/';
const folderKey = (path) => (path.endsWith('/') ? path : path + '/');

function readBody(req, slow) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (chunk) => {
      chunks.push(chunk);
      if (slow) {
        receiving += chunk.length;
        req.pause();
        setTimeout(() => req.resume(), 200);
      }
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', () => resolve(null));
  });
}

function response(href, props) {
  return `<D:response><D:href>${href}</D:href><D:propstat><D:prop>${props}</D:prop>` +
    '<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>';
}

const fileProps = (size) =>
  `<D:resourcetype/><D:getcontentlength>${size}</D:getcontentlength>` +
  '<D:getlastmodified>Tue, 15 Nov 1994 12:45:26 GMT</D:getlastmodified>';

function multistatus(res, body) {
  res.writeHead(207, { 'Content-Type': 'application/xml; charset=utf-8' });
  res.end(`<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:">${body}</D:multistatus>`);
}

async function handle(req, res) {
  const url = new URL(req.url, 'http://127.0.0.1');
  const path = decodeURIComponent(url.pathname);
  if (req.method === 'GET' && path === '/__state') {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ files: Object.fromEntries([...files].map(([p, b]) => [p, b.length])),
      folders: [...folders], log, receiving }));
    return;
  }
  log.push(`${req.method} ${path}`);
  if (req.headers.authorization !== login) {
    res.writeHead(401, { 'WWW-Authenticate': 'Basic realm="dav"' });
    res.end();
    return;
  }
  switch (req.method) {
    case 'PROPFIND': {
      if (path.includes('silent')) return;  // never answered
      if (path.includes('nolength')) return multistatus(res, response(url.pathname, '<D:getcontentlength/><D:getetag>x</D:getetag>'));
      if (path === '/big/' && req.headers.depth === '1') {
        let body = response('/big/', '<D:resourcetype><D:collection/></D:resourcetype>');
        for (let i = 0; body.length < 300 * 1024; i++) body += response(`/big/file-${i}.txt`, fileProps(i));
        return multistatus(res, body + response('/big/last.txt', fileProps(424242)));
      }
      if (files.has(path)) return multistatus(res, response(url.pathname, fileProps(files.get(path).length)));
      if (folders.has(folderKey(path))) {
        return multistatus(res, response(url.pathname, '<D:resourcetype><D:collection/></D:resourcetype>'));
      }
      res.writeHead(404);
      return res.end();
    }
    case 'PUT': {
      const body = await readBody(req, path.includes('slow'));
      if (body === null) return;
      if (path.includes('forbidden')) {
        res.writeHead(403);
        return res.end();
      }
      if (!folders.has(parentOf(path))) {
        res.writeHead(409);
        return res.end();
      }
      const existed = files.has(path);
      files.set(path, path.includes('short') ? body.subarray(0, 5) : body);
      res.writeHead(existed ? 204 : 201);
      return res.end();
    }
    case 'MKCOL': {
      await readBody(req, false);
      const key = folderKey(path);
      res.writeHead(folders.has(key) ? 405 : folders.has(parentOf(key)) ? 201 : 409);
      if (!folders.has(key) && folders.has(parentOf(key))) folders.add(key);
      return res.end();
    }
    case 'DELETE': {
      const existed = files.delete(path) || folders.delete(folderKey(path));
      res.writeHead(existed ? 204 : 404);
      return res.end();
    }
    case 'MOVE': {
      const to = decodeURIComponent(new URL(req.headers.destination ?? '', 'http://127.0.0.1').pathname);
      if (!files.has(path)) {
        res.writeHead(404);
        return res.end();
      }
      const existed = files.has(to);
      if (existed && req.headers.overwrite === 'F') {
        res.writeHead(412);
        return res.end();
      }
      files.set(to, files.get(path));
      files.delete(path);
      res.writeHead(existed ? 204 : 201);
      return res.end();
    }
    default:
      res.writeHead(405);
      return res.end();
  }
}

http.createServer((req, res) => { handle(req, res); }).listen(port, '127.0.0.1', () => {
  console.log(`listening ${port}`);
});
