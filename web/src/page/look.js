// The look's moving parts: the background picture fades in once loaded, and snow falls with a
// wind that changes every few seconds. A player who asks the system for less motion gets no snow.

import { $ } from './dom.js';

function fadeInBackground() {
  const picture = new Image();
  const done = () => $('bg-image').classList.add('loaded');
  picture.onload = done;
  picture.onerror = done;
  picture.src = 'src/images/wow-lich-bg.jpeg';
}

const SNOWFLAKE_COUNT = 200;
const FAST_FLAKE_CHANCE = 0.45;
const GUST_CHANCE = 0.4;
const BURST_LIFETIME_MS = 7000;

function makeFlake({ forceFast = false, burst = false } = {}) {
  const flake = document.createElement('div');
  flake.className = 'snowflake';
  const size = 1.2 + Math.random() * 4.2;
  const fast = forceFast || Math.random() < FAST_FLAKE_CHANCE;
  const duration = fast ? 2.5 : 1.5 + Math.random() * 6.5;
  flake.style.left = Math.random() * 100 + '%';
  flake.style.width = size + 'px';
  flake.style.height = size + 'px';
  flake.style.animationDuration = duration + 's';
  flake.style.animationDelay = Math.random() * 6 + 's';
  if (fast) flake.classList.add('fast');
  if (burst) flake.classList.add('burst');
  return flake;
}

function addSnowBurst(snow) {
  const count = 40 + Math.floor(Math.random() * 30);
  const flakes = [];
  for (let i = 0; i < count; i += 1) flakes.push(makeFlake({ forceFast: true, burst: true }));
  snow.querySelector('.snow-drift').append(...flakes);
  setTimeout(() => flakes.forEach((flake) => flake.remove()), BURST_LIFETIME_MS);
}

let windTimer = null;

function changeWind(snow) {
  const gust = Math.random() < GUST_CHANCE;
  const spread = gust ? 320 : 200;
  snow.style.setProperty('--wind-px', (Math.random() - 0.5) * spread + 'px');
  if (gust) addSnowBurst(snow);
  windTimer = setTimeout(() => changeWind(snow), 4000 + Math.random() * 8000);
}

function startSnowfall() {
  const snow = $('snowfall');
  const flakes = [];
  for (let i = 0; i < SNOWFLAKE_COUNT; i += 1) flakes.push(makeFlake());
  snow.querySelector('.snow-drift').append(...flakes);
  windTimer = setTimeout(() => changeWind(snow), 2000 + Math.random() * 3000);
}

function stopSnowfall() {
  clearTimeout(windTimer);
  windTimer = null;
  $('snowfall').querySelector('.snow-drift').replaceChildren();
}

const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

function followMotionPreference() {
  if (reducedMotion.matches) stopSnowfall();
  else if (windTimer === null) startSnowfall();
}

reducedMotion.addEventListener('change', followMotionPreference);
followMotionPreference();
fadeInBackground();
