// Small DOM helpers shared by every area of the page.


export function $(id) {
  return document.getElementById(id);
}

export function setShown(el, shown) {
  el.classList.toggle('visible', shown);
  el.setAttribute('aria-hidden', shown ? 'false' : 'true');
}

// The text with the HTML special characters escaped, as the browser serialises a text node.
export function escapeHtml(text) {
  const holder = document.createElement('div');
  holder.appendChild(document.createTextNode(String(text)));
  return holder.innerHTML;
}

// A click on the darkened backdrop itself closes a dialog; clicks inside it do not.
export function closeOnBackdrop(overlay, close) {
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay) close();
  });
}
